#!/usr/bin/python3
"""Reads a sound file with readers that are not the program's own: Python's wave module,
after the reference decoders (flac, oggdec) for FLAC and Ogg Vorbis. Prints the rate,
the channels, the bits per sample and the frames on one line, then the loudest sample of
each 10 ms on the next.

    check_sound.py FILE    ("-": a WAV file on standard input)
"""
import array
import io
import subprocess
import sys
import wave


def wav_bytes(path):
    if path == "-":
        return sys.stdin.buffer.read()
    with open(path, "rb") as f:
        head = f.read(4)
    if head == b"fLaC":
        return subprocess.run(["flac", "--silent", "--decode", "--stdout", path],
                              check=True, capture_output=True).stdout
    if head == b"OggS":
        return subprocess.run(["oggdec", "--quiet", "--output", "-", path],
                              check=True, capture_output=True).stdout
    with open(path, "rb") as f:
        return f.read()


def main():
    with wave.open(io.BytesIO(wav_bytes(sys.argv[1]))) as w:
        rate, channels, width, frames = (w.getframerate(), w.getnchannels(), w.getsampwidth(),
                                         w.getnframes())
        samples = array.array("h", w.readframes(frames)) if width == 2 else array.array("h")
    print(rate, channels, 8 * width, len(samples) // max(1, channels))
    window = rate // 100 * channels
    print(" ".join(str(max((abs(s) for s in samples[i:i + window]), default=0))
                   for i in range(0, len(samples), window)))


main()
