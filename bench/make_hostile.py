#!/usr/bin/env python3
"""Writes the hostile event lists of the benchmark: shapes whose numbers, not
their size, would make a careless converter reserve room in proportion.

    make_hostile.py SHAPE OUTPUT

SHAPE is one of
  beat99        99,999 lines, each a lyric on beat 99 of its own measure
  last-measure  one lyric at measure 99,999 and nothing before it
  signatures    99,999 time signatures, one a measure, the meter changing each time
  joined        one beat joined from 10,000 syllables
  long-line     a lyric, one line of 144 MB (a text no reader keeps), a lyric
  one-line      one lyric of 36 MiB, a line a reader of pieces must search for its end

The lines are laid out as make_event_list.py writes them (Shift_JIS, CR LF).
"""

import sys

import make_event_list as song

MEASURES = 99999
JOINED_SYLLABLES = 10000
LONG_LINE = 144_000_000
ONE_LINE = 36 << 20
KIND_TEXT = b"\xc3\xb7\xbd\xc4"  # ﾃｷｽﾄ


def line(number, measure, beat, kind, value, track=b"2"):
    return b"%d\t%s\t--\t%05d:%02d:000\t%s\t\t%s" % (number, track, measure, beat, kind, value)


def beat99():
    for m in range(1, MEASURES + 1):
        yield line(m, m, 99, song.KIND_LYRIC, song.SYLLABLES[m % len(song.SYLLABLES)])


def last_measure():
    yield line(1, MEASURES, 1, song.KIND_LYRIC, b"la")


def signatures():
    yield line(1, 1, 1, song.KIND_LYRIC, b"la")
    for m in range(1, MEASURES + 1):
        yield line(m + 1, m, 1, song.KIND_SIGNATURE, song.SIGNATURES[m % len(song.SIGNATURES)],
                   track=b"1")


def joined():
    for n in range(1, JOINED_SYLLABLES + 1):
        yield line(n, 1, 1, song.KIND_LYRIC, song.SYLLABLES[n % len(song.SYLLABLES)])


def long_line():
    yield line(1, 1, 1, KIND_TEXT, b"la")
    start = line(2, 2, 1, KIND_TEXT, b"")
    yield start + b"x" * (LONG_LINE - len(start))
    yield line(3, 3, 1, KIND_TEXT, b"li")


def one_line():
    # The file, its header line included, is ONE_LINE bytes; the value is
    # too long to be a word, but the lyric is kept.
    start = line(1, 1, 1, song.KIND_LYRIC, b"")
    yield start + b"x" * (ONE_LINE - len(song.HEADER) - 2 - len(start) - 2)


SHAPES = {"beat99": beat99, "last-measure": last_measure, "signatures": signatures,
          "joined": joined, "long-line": long_line, "one-line": one_line}


def main(argv):
    if len(argv) != 3 or argv[1] not in SHAPES:
        sys.exit(__doc__)
    with open(argv[2], "wb") as out:
        out.write(song.HEADER + b"\r\n")
        chunk = []
        for text in SHAPES[argv[1]]():
            chunk.append(text)
            if len(chunk) >= 4096:
                out.write(b"\r\n".join(chunk) + b"\r\n")
                chunk = []
        if chunk:
            out.write(b"\r\n".join(chunk) + b"\r\n")


if __name__ == "__main__":
    main(sys.argv)
