#!/usr/bin/env python3
"""Writes the benchmark's song as a Standard MIDI File: the same bars, notes,
lyrics, tempi and time signatures that make_event_list.py writes as an event
list, so that the two inputs can be timed against each other.

Format 1 with two tracks: the first holds the tempi and time signatures, the
second the notes (on at the beat, off after their gate) and the lyrics
(meta 05), in time order with running status.

    make_midi.py OUTPUT [MEASURES]     (MEASURES: 1 to 99999, default 99999)
"""

import struct
import sys

import make_event_list as song

KIND_NOTE = song.KIND_NOTE
KIND_TEMPO = song.KIND_TEMPO
KIND_LYRIC = song.KIND_LYRIC
KIND_SIGNATURE = song.KIND_SIGNATURE


def variable_length(value):
    out = bytearray([value & 0x7F])
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def signature_meta(value):
    numerator, rest = value.split(b"/")
    denominator, clocks, thirty_seconds = (int(part) for part in rest.split(b" "))
    return b"\xff\x58\x04" + bytes([int(numerator), denominator.bit_length() - 1, clocks,
                                    thirty_seconds])


def timed_events(measures):
    """(tick, track, order, bytes) of every event, tracks 0 and 1."""
    choices = song.Choices(20261213)
    events = []
    start = 0
    order = 0
    for measure in range(1, measures + 1):
        signature = song.signature_of(measure)
        numerator, denominator = (int(x) for x in signature.split(b" ")[0].split(b"/"))
        beat_ticks = song.TICKS_PER_BEAT * 4 // denominator
        for beat, tick, _, _, kind, gate, value in song.measure_events(measure, choices):
            # The list counts a beat's ticks as quarter-note ticks; scaled to the
            # beat, an off-beat event stays inside its beat in every meter.
            at = start + (beat - 1) * beat_ticks + tick * beat_ticks // song.TICKS_PER_BEAT
            order += 1
            if kind == KIND_SIGNATURE:
                events.append((at, 0, order, signature_meta(value)))
            elif kind == KIND_TEMPO:
                tempo = round(60_000_000 / float(value))
                events.append((at, 0, order, b"\xff\x51\x03" + tempo.to_bytes(3, "big")))
            elif kind == KIND_LYRIC:
                events.append((at, 1, order, b"\xff\x05" + variable_length(len(value)) + value))
            elif kind == KIND_NOTE:
                note = int(value)
                events.append((at, 1, order, bytes([0x90, note, int(gate)])))
                events.append((at + int(gate), 1, order, bytes([0x80, note, 0])))
        start += numerator * beat_ticks
    events.sort()
    return events


def track_chunk(events):
    body = bytearray()
    last_tick = 0
    running = None
    for tick, _, _, data in events:
        body += variable_length(tick - last_tick)
        last_tick = tick
        if data[0] < 0xF0 and data[0] == running:
            body += data[1:]
        else:
            body += data
            # A meta event cancels running status.
            running = data[0] if data[0] < 0xF0 else None
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    measures = int(argv[2]) if len(argv) == 3 else 99999
    if not 1 <= measures <= 99999:
        sys.exit("MEASURES must be 1 to 99999, as for the event list")
    events = timed_events(measures)
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, song.TICKS_PER_BEAT)
    with open(argv[1], "wb") as out:
        out.write(header)
        for track in (0, 1):
            out.write(track_chunk([e for e in events if e[1] == track]))


if __name__ == "__main__":
    main(sys.argv)
