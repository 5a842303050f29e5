#!/usr/bin/env python3
"""Writes demo.mid, the short piece that scripts/demo.sh renders through Quelbor.

    python3 examples/make_demo.py [output.mid]     (default: demo.mid beside this script)

"Eight Voices", in D minor, 100 quarter notes a minute, eleven bars in five parts:

  bars 1-2   a melody alone;
  bars 3-6   the melody again over chords: four voices at once;
  bars 7-8   the eight-voice limit: eight notes enter one by one and are held; a ninth
             is dropped (silence where it would be), then sounds once a voice is freed;
  bars 9-10  sample-accurate timing: a roll that speeds up from sixteenths to notes 5 ms
             apart, each note half its spacing long, evenly placed only if every event lands
             on its own frame rather than at the start of an audio block;
  bar 11     a final chord under a ritardando of three tempo changes.

The file is format 1: a tempo track and one track per part. Running status is used wherever
the status repeats, and note-offs are written as note-ons of velocity 0, as many sequencers
write them. Only the standard library is needed.
"""
import pathlib
import struct
import sys

TICKS_PER_QUARTER = 480
BAR = 4 * TICKS_PER_QUARTER
DURATIONS = {"w": 4.0, "h": 2.0, "q": 1.0, "e": 0.5, "s": 0.25}
NOTE_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'D5' -> 74, 'Bb4' -> 70, 'C#5' -> 73 (C4 is middle C, 60)."""
    step = NOTE_STEPS[name[0]]
    alter = {"#": 1, "b": -1}.get(name[1], 0)
    octave = int(name[2:] if alter else name[1:])
    return 12 * (octave + 1) + step + alter


def ticks(duration):
    """'q' -> 480, 'q.' -> 720."""
    beats = DURATIONS[duration[0]] * (1.5 if duration.endswith(".") else 1.0)
    return int(beats * TICKS_PER_QUARTER)


class Track:
    def __init__(self, name):
        self.events = []  # (tick, order at that tick, bytes)
        self.meta(0, 0x03, name.encode("ascii"))

    def add(self, tick, data, order=1):
        self.events.append((tick, order, bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, [0xFF, kind, len(data)] + list(data), order=0)

    def note(self, start, length, note, velocity=90, channel=0):
        self.add(start, [0x90 | channel, note, velocity], order=2)
        # Offs before ons at one tick, so that a voice is free before the next note asks.
        self.add(start + length, [0x90 | channel, note, 0], order=1)

    def line(self, start, text, velocity=90):
        """Plays 'A4:q D5:e r:e ...' from `start`, one note after the other; returns its end."""
        tick = start
        for token in text.split():
            if token == "|":
                continue
            name, duration = token.split(":")
            if name != "r":
                self.note(tick, ticks(duration), pitch(name), velocity)
            tick += ticks(duration)
        return tick

    def chord(self, start, duration, names, velocity=70):
        for name in names.split():
            self.note(start, ticks(duration), pitch(name), velocity)

    def chunk(self):
        body = bytearray()
        now = 0
        running = None
        for tick, _, data in sorted(self.events, key=lambda event: (event[0], event[1])):
            body += variable_length(tick - now)
            now = tick
            if data[0] < 0xF0 and data[0] == running:
                body += data[1:]  # running status
            else:
                body += data
                running = data[0] if data[0] < 0xF0 else None  # meta events cancel it
        body += variable_length(0) + bytes([0xFF, 0x2F, 0x00])
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def microseconds_per_quarter(bpm):
    return list(struct.pack(">I", round(60_000_000 / bpm))[1:])


MELODY = "A4:q D5:q E5:q F5:q | E5:q. D5:e C5:h"
MELODY_AGAIN = "A4:q D5:q E5:q F5:q | G5:q F5:q E5:q C#5:q | D5:q F5:q A5:q. G5:e | E5:h D5:h"
CHORDS = [("h", "D4 F4 A4"), ("h", "Bb3 D4 F4"), ("h", "G3 Bb3 D4"), ("h", "A3 C#4 E4"),
          ("h", "D4 F4 A4"), ("h", "F3 A3 C4"), ("h", "A3 C#4 G4"), ("h", "D4 F4 A4")]
EIGHT_NOTES = "D3 A3 D4 F4 A4 C5 E5 G5"
NINTH_NOTE = "D6"


def melody_part():
    track = Track("melody")
    end = track.line(0, MELODY)
    track.line(end, MELODY_AGAIN)
    return track


def chords_part():
    track = Track("chords")
    tick = 2 * BAR
    for duration, names in CHORDS:
        track.chord(tick, duration, names)
        tick += ticks(duration)
    return track


def eight_voices_part():
    track = Track("eight voices")
    start = 6 * BAR
    eighth = ticks("e")
    ninth_dropped = start + BAR  # all eight voices sound: the ninth note finds none free
    low_released = ninth_dropped + ticks("q")
    ninth_sounds = ninth_dropped + ticks("h")  # the low note's voice is free again
    release = start + 2 * BAR - ticks("q")
    for i, name in enumerate(EIGHT_NOTES.split()):
        enters = start + i * eighth
        leaves = low_released if i == 0 else release
        track.note(enters, leaves - enters, pitch(name), 60)
    track.note(ninth_dropped, ticks("q"), pitch(NINTH_NOTE), 60)
    track.note(ninth_sounds, ticks("q"), pitch(NINTH_NOTE), 60)
    return track


def timing_part():
    track = Track("timing")
    tick = 8 * BAR
    end = 10 * BAR
    spacing = 120.0  # ticks: sixteenth notes, then ever closer
    while tick < end - 8:
        step = max(4, round(spacing))
        track.note(tick, step // 2, pitch("A5"), 80)
        tick += step
        spacing *= 0.93
    return track


def final_part():
    track = Track("final chord")
    track.chord(10 * BAR, "w", "D3 A3 D4 F4 A4 D5", velocity=80)
    return track


SECTIONS = [(0, "melody"), (2, "melody and chords"), (6, "eight voices, then a ninth"),
            (8, "timing"), (10, "final chord")]


def tempo_track():
    track = Track("Eight Voices")
    track.meta(0, 0x51, microseconds_per_quarter(100))
    track.meta(0, 0x58, [4, 2, 24, 8])  # 4/4
    for bar, name in SECTIONS:
        track.meta(bar * BAR, 0x06, name.encode("ascii"))  # a marker
    for beat, bpm in enumerate([84, 70, 56]):
        track.meta(10 * BAR + beat * TICKS_PER_QUARTER, 0x51, microseconds_per_quarter(bpm))
    return track


def demo_file():
    tracks = [tempo_track(), melody_part(), chords_part(), eight_voices_part(), timing_part(),
              final_part()]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_QUARTER)
    return header + b"".join(track.chunk() for track in tracks)


if __name__ == "__main__":
    default = pathlib.Path(__file__).with_name("demo.mid")
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    target.write_bytes(demo_file())
