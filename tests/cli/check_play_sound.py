#!/usr/bin/python3
"""`lyrane play` through real PulseAudio: on a private server with a null sink, the song
reaches the sink (recorded from its monitor), the program says nothing of a silent
output, and it ends with status 0 when the series is done.
    check_play_sound.py LYRANE SONG.lrn"""
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from NullSink import NullSink  # noqa: E402

lyrane, song = sys.argv[1], sys.argv[2]
with NullSink() as sink:
    started = time.monotonic()
    run = subprocess.run([lyrane, "play", song, "--repeat", "2"], env=sink.environment(),
                         capture_output=True, text=True, timeout=60)
    arrival = sink.first_sound_after(started, wait=1.0)
    loudest = sink.loudest_after(started)
problems = []
if run.returncode != 0:
    problems.append(f"status {run.returncode}: {run.stderr}")
if "silently" in run.stderr:
    problems.append("played on the silent output: " + run.stderr)
if arrival is None:
    problems.append(f"no sound reached the sink (loudest sample {loudest})")
if problems:
    sys.exit("\n".join(problems))
print(f"first sound {1000 * (arrival - started):.0f} ms after the start, loudest sample {loudest}")
