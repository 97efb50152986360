"""Exports a song with `lyrane smf` and reads the file back with mido.

    check_smf.py LYRANE SONG.lrn [NOTE:TICKS ...]

The expected events come from the song file itself, read here on their own terms:
the title lines joined, the tone as the MIDI program, 60,000,000 / tempo as the tempo,
every note token of the event lines as a note-on/note-off pair (a rest: note 12 with
velocity 0). NOTE:TICKS arguments, when given, must be the notes exactly.
"""
import os
import re
import subprocess
import sys
import tempfile

import mido

PITCHES = {"c": 0, "C": 1, "d": 2, "D": 3, "e": 4, "f": 5, "F": 6, "g": 7, "G": 8,
           "a": 9, "A": 10, "b": 11}


def atol(text):
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?[0-9]+)", text)
    return int(m.group(1)) if m else 0


def read_song(path):
    lines = open(path, "rb").read().split(b"\r\n")
    assert lines[-1] == b"", "the file ends with CR LF"
    lines = lines[:-1]
    tone_marker = next(i for i, l in enumerate(lines) if l.startswith(b")TN"))
    assert lines[tone_marker + 2].startswith(b")TP") and lines[tone_marker + 4].startswith(b")EV")
    title = b"".join(lines[2:tone_marker])
    return (title, atol(lines[tone_marker + 1]), atol(lines[tone_marker + 3]),
            lines[tone_marker + 5:])


def notes_of(events):
    notes = []
    for line in events:
        if not line or line.startswith(b"/"):
            continue
        starts = [i for i, b in enumerate(line) if chr(b).isascii() and chr(b).isalpha()]
        assert starts and starts[0] == 0, "a line begins with a note letter"
        for start, end in zip(starts, starts[1:] + [len(line)]):
            name = line[start:start + 2].decode("latin1")
            length = atol(line[start + 2:end]) if end - start > 2 else 0
            if name[0] == "P":
                notes.append((12, length, 0))
                continue
            assert name[0] in PITCHES and len(name) == 2 and name[1].isdigit(), name
            number = PITCHES[name[0]] + 12 * int(name[1])
            assert number != 0
            notes.append((number, length, 0 if number == 12 else 96))
    return notes


def main():
    lyrane, song = sys.argv[1], sys.argv[2]
    title, tone, tempo, events = read_song(song)
    expected = notes_of(events)
    if len(sys.argv) > 3:
        given = [tuple(int(x) for x in a.split(":")) for a in sys.argv[3:]]
        assert [(n, t) for n, t, _ in expected] == given, (expected, given)

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "song.mid")
        subprocess.run([lyrane, "smf", song, "-o", out], check=True)
        size = os.path.getsize(out)
        midi = mido.MidiFile(out)  # strict: a wrong length or a missing end raises

    assert midi.type == 0 and len(midi.tracks) == 1 and midi.ticks_per_beat == 96
    msgs = list(midi.tracks[0])
    sig, set_tempo, program, name = msgs[:4]
    assert sig.type == "time_signature" and (sig.numerator, sig.denominator) == (4, 4)
    assert (sig.clocks_per_click, sig.notated_32nd_notes_per_beat) == (24, 8)
    assert set_tempo.type == "set_tempo"
    assert set_tempo.tempo == (500000 if tempo == 0 else 60000000 // tempo)
    assert program.type == "program_change" and program.channel == 0
    assert program.program == tone
    assert name.type == "track_name" and name.name.encode("latin1") == title
    assert all(m.time == 0 for m in msgs[:4])
    assert msgs[-1].type == "end_of_track" and msgs[-1].time == 0

    body = msgs[4:-1]
    assert len(body) == 2 * len(expected)
    for (on, off), (number, length, velocity) in zip(zip(body[::2], body[1::2]), expected):
        assert (on.type, on.channel, on.note, on.velocity, on.time) == (
            "note_on", 0, number, velocity, 0), on
        assert (off.type, off.channel, off.note, off.velocity, off.time) == (
            "note_off", 0, number, 64, length), off
    # Every length is written in four bytes: the image is L + 11 N + 48 bytes.
    assert size == len(title) + 11 * len(expected) + (48 if len(title) < 128 else 49)
    print(f"{song}: {len(expected)} notes, {size} bytes")


if __name__ == "__main__":
    main()
