#!/usr/bin/env python3
"""Writes data/sampler-demo.mid: a demo song of our own for the Virtual Sampler.

Nine measures in A minor at 100 bpm that walk through several General MIDI programs (piano,
electric piano, bass, strings, flute, sax, square lead, guitar, vibraphone, organ, brass) and the
drum map with its Latin percussion, so that the demo kit (data/demokit/demo.igr, built by
davuvi_make_demo_kit) is heard across its sample sets.

Its command text events switch the sampler on, route channels 1-6, 10 and 11 to it and name the
instrument group "demo.igr". A WaveOn on channel 11 starts "demo-wave.wav" (a phrase the kit
generator writes beside the kit) at measure 5; WaveOn names are found in the song's own folder,
so the build copies this song into the kit folder.
"""
import pathlib
import struct

from make_demo_song import PPQ, meta, notes, track

BAR = 4 * PPQ
EIGHTH = PPQ // 2
SAMPLER_CHANNELS = [1, 2, 3, 4, 5, 6, 10, 11]  # 1-based, as in the commands
WAVE_CHANNEL = 10  # 0-based: channel 11
WAVE_END = 0xFFFFFFFF  # a WaveOn length that plays the whole wave

# One chord per measure: Am F C G, twice, and Am to end.
CHORDS = [(57, 60, 64), (53, 57, 60), (55, 60, 64), (55, 59, 62)] * 2 + [(57, 60, 64)]
ROOTS = [45, 41, 48, 43] * 2 + [45]


def wave_on(channel, name, volume=100, stretch=1.0, length=WAVE_END):
    body = b"RUR" + bytes([channel]) + b"<<WaveOn>>" + name.encode() + b"\x00"
    body += struct.pack("<d", stretch) + bytes([volume]) + struct.pack("<I", length)
    return meta(0x7F, body)


def text(value):
    return meta(0x01, value.encode())


def setup(channel, name, program, volume, pan):
    return [(0, meta(0x03, name.encode())), (0, bytes([0xB0 | channel, 7, volume])),
            (0, bytes([0xB0 | channel, 10, pan])), (0, bytes([0xC0 | channel, program]))]


def program_at(bar, channel, program):
    return (bar * BAR, bytes([0xC0 | channel, program]))


def conductor():
    events = [
        (0, meta(0x03, b"MIDI Davuvi sampler demo")),
        (0, meta(0x02, b"(c) 2026 the MIDI Davuvi developers")),
        (0, meta(0x51, (600000).to_bytes(3, "big"))),  # 100 bpm
        (0, meta(0x58, bytes([4, 2, 24, 8]))),
        (0, meta(0x59, bytes([0, 1]))),  # A minor
        (0, bytes([0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7])),  # GM System On
        (0, text("RUR:ACTIVATESAMPLER")),
    ]
    events += [(0, text(f"RUR:SAMPLERCHANNEL {c} ON")) for c in SAMPLER_CHANNELS]
    events += [(0, text("RUR:LOADIGR:demo.igr")), (4 * BAR, meta(0x06, b"Second half")),
               (8 * BAR, meta(0x06, b"Ending"))]
    return events


def keys_and_bass():
    piano = setup(0, "Piano / E.Piano", 0, 100, 54) + [program_at(4, 0, 4)]
    for bar, chord in enumerate(CHORDS):
        hits = [(0, 170), (EIGHTH * 3, 170), (PPQ * 3, 110)] if bar < 8 else [(0, BAR)]
        for offset, length in hits:
            piano += notes(0, [(bar * BAR + offset, key, length) for key in chord], 84)
    bass = setup(1, "Bass", 33, 110, 64)
    pattern = [0, 0, 12, 0, 0, 0, 12, 7]
    for bar, root in enumerate(ROOTS):
        if bar < 8:
            line = [(bar * BAR + i * EIGHTH, root - 12 + step, EIGHTH - 10)
                    for i, step in enumerate(pattern)]
        else:
            line = [(bar * BAR, root - 12, BAR)]
        bass += notes(1, line, 100)
    strings = setup(2, "Strings", 48, 80, 80)
    strings += notes(2, [(bar * BAR, key + 12, BAR - 20) for bar, chord in enumerate(CHORDS)
                         for key in chord], 70)
    return piano, bass, strings


def melody():
    # (measure, beat in eighths, key, length in eighths); flute, then sax, then square lead.
    tune = [(0, 0, 69, 2), (0, 2, 72, 2), (0, 4, 76, 4),
            (1, 0, 77, 3), (1, 3, 76, 1), (1, 4, 72, 4),
            (2, 0, 72, 2), (2, 2, 74, 2), (2, 4, 76, 2), (2, 6, 79, 2),
            (3, 0, 79, 3), (3, 3, 77, 1), (3, 4, 74, 4),
            (4, 0, 76, 2), (4, 2, 72, 1), (4, 3, 74, 1), (4, 4, 76, 4),
            (5, 0, 77, 2), (5, 2, 76, 2), (5, 4, 74, 2), (5, 6, 72, 2),
            (6, 0, 79, 2), (6, 2, 76, 2), (6, 4, 84, 2), (6, 6, 83, 2),
            (7, 0, 83, 2), (7, 2, 81, 2), (7, 4, 79, 4),
            (8, 0, 81, 8)]
    events = setup(3, "Melody", 73, 105, 64) + [program_at(4, 3, 65), program_at(6, 3, 80)]
    events += notes(3, [(bar * BAR + at * EIGHTH, key, length * EIGHTH - 15)
                        for bar, at, key, length in tune], 96)
    return events


def colours():
    guitar = setup(4, "Guitar / Vibes", 24, 90, 40) + [program_at(4, 4, 11)]
    for bar, chord in enumerate(CHORDS[:8]):
        low, middle, high = chord
        if bar < 4:  # guitar arpeggios in eighths
            shape = [low, middle + 12, high + 12, low + 24, high + 12, middle + 12, low + 12,
                     middle + 12]
            guitar += notes(4, [(bar * BAR + i * EIGHTH, key, EIGHTH * 2 - 10)
                                for i, key in enumerate(shape)], 80)
        else:  # vibraphone in quarters
            shape = [low + 12, middle + 12, high + 12, low + 24]
            guitar += notes(4, [(bar * BAR + i * PPQ, key, PPQ) for i, key in enumerate(shape)], 76)
    brass = setup(5, "Organ / Brass", 16, 85, 90) + [program_at(4, 5, 61)]
    for bar in range(2, 8):
        chord = CHORDS[bar]
        if bar < 4:  # organ: held halves
            brass += notes(5, [(bar * BAR + half * 2 * PPQ, key, 2 * PPQ - 20)
                               for half in range(2) for key in chord], 70)
        else:  # brass: stabs on one and two-and
            brass += notes(5, [(bar * BAR + at, key + 12, EIGHTH)
                               for at in (0, 3 * EIGHTH) for key in chord], 90)
    brass += notes(5, [(8 * BAR, key + 12, BAR) for key in CHORDS[8]], 90)
    return guitar, brass


def drums():
    hits = []  # (tick, key, length, velocity)
    for bar in range(8):
        start = bar * BAR
        latin = bar in (3, 7)
        ride = 4 <= bar <= 6
        for beat in range(4):
            at = start + beat * PPQ
            hits.append((at, 36 if beat in (0, 2) else (39 if bar == 6 else 38), 60, 100))
            if beat in (1, 3) and bar == 6:
                hits.append((at, 38, 60, 90))
            if latin:
                hits.append((at, 56, 60, 70))  # cowbell
                hits.append((at + EIGHTH, 63 if beat % 2 else 64, 60, 85))  # congas
            for half in range(2):
                key = 51 if ride else 42
                if not ride and beat == 3 and half == 1:
                    key = 46
                hits.append((at + half * EIGHTH, key, 30, 70 if half else 85))
                if latin:
                    hits.append((at + half * EIGHTH, 70, 20, 60))  # maracas
        if latin:  # three-two clave
            hits += [(start + t, 75, 30, 90) for t in (0, 3 * EIGHTH, 6 * EIGHTH)]
        if bar == 3:  # timbales and agogo on the last beat
            hits += [(start + 3 * PPQ + i * PPQ // 4, key, 30, 90)
                     for i, key in enumerate((65, 65, 66, 67))]
        hits.append((start + 2 * PPQ + EIGHTH, 36, 60, 80))
    hits += [(7 * BAR + 3 * PPQ + i * PPQ // 4, key, 30, 100)
             for i, key in enumerate((50, 48, 47, 45))]  # tom fill into the second half
    hits += [(4 * BAR, 49, 60, 110), (4 * BAR, 36, 60, 110)]
    hits += [(8 * BAR, 57, 60, 110), (8 * BAR, 35, 60, 110), (8 * BAR + PPQ, 81, 60, 80),
             (8 * BAR + 2 * PPQ, 44, 30, 70), (8 * BAR + 3 * PPQ, 54, 30, 80)]
    hits += [(2 * BAR + 3 * PPQ, 44, 30, 70), (6 * BAR + 3 * PPQ, 53, 30, 90)]
    events = [(0, meta(0x03, b"Drums")), (0, bytes([0xB9, 7, 110]))]
    for tick, key, length, velocity in hits:
        events.append((tick, bytes([0x99, key, velocity])))
        events.append((tick + length, bytes([0x89, key, 0x40])))
    return events


def wave_track():
    return [(0, meta(0x03, b"WaveOn")), (0, bytes([0xB0 | WAVE_CHANNEL, 7, 100])),
            (4 * BAR, wave_on(WAVE_CHANNEL, "demo-wave.wav"))]


def main():
    piano, bass, strings = keys_and_bass()
    guitar, brass = colours()
    tracks = [conductor(), piano, bass, strings, melody(), guitar, brass, drums(), wave_track()]
    image = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    image += b"".join(track(events) for events in tracks)
    target = pathlib.Path(__file__).resolve().parent.parent / "data" / "sampler-demo.mid"
    target.write_bytes(image)
    print(f"wrote {target} ({len(image)} bytes)")


if __name__ == "__main__":
    main()
