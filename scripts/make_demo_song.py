#!/usr/bin/env python3
"""Writes data/demo.mid: the small demo song of our own that `make run` shows.

Eight measures in G major at 100 bpm: a melody with lyrics, a bass line, a drum groove, a
controller or two and a GM System On, so the reader's main paths all show up in `info`.
"""
import pathlib
import struct

PPQ = 120


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def meta(kind, body):
    return bytes([0xFF, kind]) + vlq(len(body)) + body


def track(events):
    """events: list of (tick, bytes); written in tick order, stable."""
    data = b""
    last = 0
    for tick, message in sorted(events, key=lambda e: e[0]):
        data += vlq(tick - last) + message
        last = tick
    data += vlq(0) + meta(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(data)) + data


def notes(channel, sequence, velocity=96):
    """sequence: list of (tick, key, length)."""
    events = []
    for tick, key, length in sequence:
        events.append((tick, bytes([0x90 | channel, key, velocity])))
        events.append((tick + length, bytes([0x80 | channel, key, 0x40])))
    return events


def main():
    bar = 4 * PPQ
    conductor = [
        (0, meta(0x03, b"MIDI Davuvi demo")),
        (0, meta(0x02, b"(c) 2026 the MIDI Davuvi developers")),
        (0, meta(0x51, (600000).to_bytes(3, "big"))),  # 100 bpm
        (0, meta(0x58, bytes([4, 2, 24, 8]))),
        (0, meta(0x59, bytes([1, 0]))),  # G major
        (0, bytes([0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7])),  # GM System On
        (4 * bar, meta(0x06, b"Chorus")),
        (6 * bar, meta(0x51, (545454).to_bytes(3, "big"))),  # 110 bpm
    ]

    tune = [67, 71, 74, 71, 72, 74, 76, 74, 67, 69, 71, 72, 74, 72, 71, 69,
            71, 74, 79, 78, 76, 74, 72, 71, 69, 71, 72, 74, 71, 69, 67, 67]
    words = ["Play", "a", "song", "on", "the", "mo", "dule", "now,", "let", "the", "sam", "pler",
             "ring", "a", "long", "too,"]
    melody = [(0, meta(0x03, b"Melody")), (0, bytes([0xC0, 0])), (0, bytes([0xB0, 7, 100]))]
    melody += notes(0, [(i * PPQ, key, PPQ - 10) for i, key in enumerate(tune)])
    melody += [(i * 2 * PPQ, meta(0x05, word.encode())) for i, word in enumerate(words)]

    roots = [43, 43, 48, 50, 43, 40, 48, 43]
    bass = [(0, meta(0x03, b"Bass")), (0, bytes([0xC1, 33])), (0, bytes([0xB1, 10, 52]))]
    bass += notes(1, [(m * bar + beat * 2 * PPQ, roots[m], 2 * PPQ - 20)
                      for m in range(8) for beat in range(2)], velocity=90)

    groove = []
    for m in range(8):
        for beat in range(4):
            start = m * bar + beat * PPQ
            groove.append((start, 42, 30))
            groove.append((start + PPQ // 2, 42, 30))
            groove.append((start, 36 if beat % 2 == 0 else 38, 60))
    drums = [(0, meta(0x03, b"Drums"))] + notes(9, groove, velocity=100)

    image = b"MThd" + struct.pack(">IHHH", 6, 1, 4, PPQ)
    image += track(conductor) + track(melody) + track(bass) + track(drums)
    target = pathlib.Path(__file__).resolve().parent.parent / "data" / "demo.mid"
    target.write_bytes(image)
    print(f"wrote {target} ({len(image)} bytes)")


if __name__ == "__main__":
    main()
