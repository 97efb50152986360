"""Lists the notes of MIDI files as Debian's mido reads them, one line per file:

    PROGRAM TEMPO NOTE:START:LENGTH ...

PROGRAM is the first program change, TEMPO the first set-tempo in microseconds a
quarter note ("-" for none). Notes are paired note-on and note-off events of one key
and channel, in order of start then key; their times are absolute ticks rescaled to
96 a quarter note and rounded to the nearest, halves up, so that files written at
another division (MuseScore's and abc2midi's 480) compare on the same grid.
"""
import sys

import mido


def notes_of(path):
    midi = mido.MidiFile(path)
    division = midi.ticks_per_beat
    events = []
    for number, track in enumerate(midi.tracks):
        tick = 0
        for order, message in enumerate(track):
            tick += message.time
            events.append((tick, number, order, message))
    events.sort(key=lambda e: e[:3])

    def grid(tick):
        return (tick * 192 + division) // (2 * division)

    program = tempo = "-"
    sounding = {}
    notes = []
    for tick, _, _, message in events:
        if message.type == "program_change" and program == "-":
            program = message.program
        elif message.type == "set_tempo" and tempo == "-":
            tempo = message.tempo
        elif message.type == "note_on" and message.velocity > 0:
            sounding[(message.channel, message.note)] = tick
        elif message.type in ("note_on", "note_off"):
            start = sounding.pop((message.channel, message.note), None)
            if start is not None:
                notes.append((grid(start), message.note, grid(tick) - grid(start)))
    notes.sort()
    return program, tempo, " ".join(f"{n}:{s}:{l}" for s, n, l in notes)


for path in sys.argv[1:]:
    print(*notes_of(path))
