#!/usr/bin/env python3
"""Writes a large event list for the benchmark, as the sequencer exports it.

Shift_JIS bytes, CR LF line ends, one event a line in the layout
No TAB Tr TAB Ch TAB MMMMM:BB:TTT TAB kind TAB gate TAB value. Every measure
has a note on each beat (and an off-beat note on every other beat), a lyric
on most beats (now and then two syllables on one beat), a tempo every 16
bars and a new time signature every 50 bars. The same arguments always give
the same bytes: the choices come from a fixed generator, not from `random`.

    make_event_list.py OUTPUT [MEASURES]     (MEASURES: 1 to 99999, default 99999)
"""

import sys

KIND_NOTE = b"\xc9\xb0\xc4"  # ﾉｰﾄ
KIND_TEMPO = b"\xc3\xdd\xce\xdf"  # ﾃﾝﾎﾟ
KIND_LYRIC = b"\x89\xcc\x8e\x8c"  # 歌詞
KIND_SIGNATURE = b"\x94\x8f\x8e\x71\x8b\x4c\x8d\x86"  # 拍子記号
HEADER = b"No.\tTr\tCh\t\x88\xca\x92\x75\t\x83\x43\x83\x78\x83\x93\x83\x67\tGate\t\x92\x6c"

# Numerators from 2 to 12 and three denominators, so that both the beat
# count and the mode line change along the song.
SIGNATURES = [b"4/4 24 8", b"3/4 24 8", b"6/8 12 8", b"2/2 48 8", b"4/4 24 8",
              b"2/4 24 8", b"12/8 12 8", b"3/4 24 8", b"2/4 24 8", b"3/8 12 8"]
SIGNATURE_BARS = 50
TEMPO_BARS = 16
TICKS_PER_BEAT = 480

# Hiragana (two bytes each, as the sequencer stores them) and Latin
# syllables; Latin ones next to each other draw hyphens at line breaks.
SYLLABLES = [
    b"\x82\xa0", b"\x82\xa2", b"\x82\xa4", b"\x82\xa6", b"\x82\xa8",  # あいうえお
    b"\x82\xa9", b"\x82\xab", b"\x82\xad", b"\x82\xb3", b"\x82\xb5",  # かきくさし
    b"\x82\xc8\x82\xdc", b"\x82\xe7\x82\xf1", b"\x82\xbd\x82\xa9\x82\xa2",  # なま らん たかい
    b"\x82\xd3\x82\xe9\x82\xb3\x82\xc6",  # ふるさと
    b"la", b"Ah", b"twin", b"kle", b"star", b"love", b"night", b"Ave", b"Ma", b"ri", b"a ",
]


class Choices:
    """A linear congruential generator: the same sequence on every Python."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % n


def signature_of(measure):
    return SIGNATURES[((measure - 1) // SIGNATURE_BARS) % len(SIGNATURES)]


def measure_events(measure, choices):
    """(beat, tick, track, channel, kind, gate, value) of one measure, in time order."""
    signature = signature_of(measure)
    events = []
    if (measure - 1) % SIGNATURE_BARS == 0:
        events.append((1, 0, b"1", b"--", KIND_SIGNATURE, b"", signature))
    if (measure - 1) % TEMPO_BARS == 0:
        events.append((1, 0, b"1", b"--", KIND_TEMPO, b"", b"%d.0" % (72 + choices.below(60))))
    for beat in range(1, int(signature.split(b"/")[0]) + 1):
        gate = b"%d" % (40 + choices.below(60))
        events.append((beat, 0, b"2", b"1", KIND_NOTE, gate, b"%d" % (48 + choices.below(36))))
        if choices.below(8) != 0:
            events.append((beat, 0, b"2", b"--", KIND_LYRIC, b"",
                           SYLLABLES[choices.below(len(SYLLABLES))]))
        half = TICKS_PER_BEAT // 2
        if beat % 2 == 0:
            events.append((beat, half, b"2", b"1", KIND_NOTE, gate, b"%d" % (48 + choices.below(36))))
        if choices.below(12) == 0:
            events.append((beat, half, b"2", b"--", KIND_LYRIC, b"",
                           SYLLABLES[choices.below(len(SYLLABLES))]))
    return events


def write_event_list(out, measures):
    choices = Choices(20261213)
    number = 0
    chunk = [HEADER]
    for measure in range(1, measures + 1):
        for beat, tick, track, channel, kind, gate, value in measure_events(measure, choices):
            number += 1
            chunk.append(b"%d\t%s\t%s\t%05d:%02d:%03d\t%s\t%s\t%s" %
                         (number, track, channel, measure, beat, tick, kind, gate, value))
        if len(chunk) >= 4096:
            out.write(b"\r\n".join(chunk) + b"\r\n")
            chunk = []
    if chunk:
        out.write(b"\r\n".join(chunk) + b"\r\n")


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    measures = int(argv[2]) if len(argv) == 3 else 99999
    if not 1 <= measures <= 99999:
        sys.exit("MEASURES must be 1 to 99999: the position field has five digits for it")
    with open(argv[1], "wb") as out:
        write_event_list(out, measures)


if __name__ == "__main__":
    main(sys.argv)
