#!/usr/bin/env python3
"""Writes the factory drum patterns of the program folder (data/Style/*.pvd).

A pattern file is little-endian: "PVDP", version 1 (2 bytes), style (1), beats per measure (2), length in
measures (2), event count (4), then per event: measure (2), beat (1), offset in thousandths of a beat (2),
MIDI key (1), duration in thousandths of a beat (2), velocity (1). Keys are General MIDI percussion keys.
Run from the repository root: python3 tools/make_drum_patterns.py
"""
import struct
import sys

KICK, SIDE_STICK, SNARE, CLOSED_HH, PEDAL_HH, OPEN_HH, RIDE = 36, 37, 38, 42, 44, 46, 51
STYLE_ROCK, STYLE_BLUES, STYLE_LATIN, STYLE_SWING, STYLE_WALTZ = 0, 4, 9, 16, 23


def pattern(style, beats, length, events):
    events = sorted(events)
    data = b"PVDP" + struct.pack("<HBHHI", 1, style, beats, length, len(events))
    for measure, beat, offset, key, duration, velocity in events:
        data += struct.pack("<HBHBHB", measure, beat, offset, key, duration, velocity)
    return data


def rock():
    events = []
    for beat in range(4):
        for offset in (0, 500):
            events.append((0, beat, offset, CLOSED_HH, 250, 90 if offset == 0 else 70))
    events += [(0, 0, 0, KICK, 250, 110), (0, 2, 0, KICK, 250, 105), (0, 2, 500, KICK, 250, 90),
               (0, 1, 0, SNARE, 250, 110), (0, 3, 0, SNARE, 250, 110)]
    return pattern(STYLE_ROCK, 4, 1, events)


def waltz():
    events = [(0, 0, 0, KICK, 500, 110), (0, 1, 0, SNARE, 250, 80), (0, 2, 0, SNARE, 250, 80)]
    events += [(0, beat, 0, CLOSED_HH, 250, 75) for beat in range(3)]
    return pattern(STYLE_WALTZ, 3, 1, events)


def shuffle():
    # Triplet feel: the second note of each beat falls on the last third of the beat.
    events = []
    for beat in range(4):
        events.append((0, beat, 0, CLOSED_HH, 333, 90))
        events.append((0, beat, 667, CLOSED_HH, 333, 65))
    events += [(0, 0, 0, KICK, 333, 110), (0, 2, 0, KICK, 333, 105), (0, 1, 667, KICK, 333, 80),
               (0, 1, 0, SNARE, 333, 105), (0, 3, 0, SNARE, 333, 105)]
    return pattern(STYLE_BLUES, 4, 1, events)


def swing():
    events = []
    for beat in range(4):
        events.append((0, beat, 0, RIDE, 333, 90))
        if beat in (1, 3):
            events.append((0, beat, 667, RIDE, 333, 70))
            events.append((0, beat, 0, PEDAL_HH, 250, 80))
    events += [(0, 0, 0, KICK, 250, 60), (0, 2, 0, KICK, 250, 55)]
    return pattern(STYLE_SWING, 4, 1, events)


def bossa():
    # Two measures: the clave-like rim figure differs between them.
    events = []
    for measure in range(2):
        for beat in range(4):
            for offset in (0, 500):
                events.append((measure, beat, offset, CLOSED_HH, 250, 70))
            events.append((measure, beat, 0, KICK, 250, 95))
            if beat % 2:
                events.append((measure, beat, 500, KICK, 250, 70))
    events += [(0, 0, 0, SIDE_STICK, 250, 90), (0, 1, 500, SIDE_STICK, 250, 90), (0, 3, 0, SIDE_STICK, 250, 90),
               (1, 0, 500, SIDE_STICK, 250, 90), (1, 2, 0, SIDE_STICK, 250, 90)]
    return pattern(STYLE_LATIN, 4, 2, events)


PATTERNS = {"Rock": rock, "Waltz": waltz, "Shuffle": shuffle, "Swing": swing, "Bossa": bossa}

if __name__ == "__main__":
    # No arguments: it is run from the repository's root and rewrites data/Style/*.pvd.
    if len(sys.argv) > 1:
        sys.stderr.write("usage: make_drum_patterns.py   (run in the repository's root; writes data/Style/*.pvd)\n")
        sys.exit(2)
    for name, make in PATTERNS.items():
        with open(f"data/Style/{name}.pvd", "wb") as out:
            out.write(make())
