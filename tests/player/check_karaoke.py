#!/usr/bin/env python3
"""Plays karaoke scripts (--karaoke) on TiMidity++'s terminal WRD display and
checks, on every step, that each syllable is shown ahead and lit as it is
sung.

Each song is converted with --karaoke and played on the tty display (-Wt)
beside a copy of its MIDI file with a text marker planted on every step of
the script: every sixteenth note (or the finer step the script's @WMODE
names) for a MIDI file, every beat for an event list. The player's output,
cut at the markers, is fed to a terminal emulator that reads each cell as a
person sees it (terminal.py: a concealed cell shows nothing, and any
attribute beside the colour marks the cell), and the screen is taken after
every step. The syllables and
their ticks come from the song itself: the MIDI file's words (the track and
kind of event the converter takes), or the event list's, each on its beat;
for the VOCALOID and UTAU fixtures (vocal/, beside songs/), the notes'
syllables as check_vocal_lyrics.py reads them from the sequence, a .vsq
played as the MIDI file it is (its settings in text events beside the
script), a .ust beside a MIDI file of its tempos.
Then, for every syllable:

- it lights (turns to the sung colour) on the step its tick falls in, and
  nothing else turns to the sung colour on any step: what lights on a step
  is exactly the syllables due on it;
- before that it stood at the same place, in the waiting colour, for at
  least 2 beats, unless it has stood there since the first step;
- it stays lit while its line is on screen, and its line is not cleared
  before the next line's first syllable is sung.

And for every song: the title is on the first screen where the song has one,
the first words show from the first step, no text stands in column 80, the
screen never scrolls, and, played with the song's own word events (which the
terminal interface prints at the cursor; here, tracing the markers, its text
events too) and without them, the screens are the same on every step: the whole screen, since the player's own printing must
not show. The look-ahead (the beats each
syllable stood waiting) is printed per song: its minimum and median.

usage: check_karaoke.py --binary LYRASKEIN [--songs DIR] [--xf DIR] [--only NAME] [--jobs N]

Exit status: 0 every song as above, 1 a fault (or a tool is missing under
CI=true), 77 skipped because TiMidity++, mido or pyte is missing.
"""
import argparse
import bisect
import codecs
import concurrent.futures
import pathlib
import re
import statistics
import sys
import tempfile
import time
import traceback
import unicodedata
from dataclasses import dataclass, field

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.require(['mido', 'pyte'])

import mido  # noqa: E402
import pyte  # noqa: E402

import check_screen  # noqa: E402
import check_vocal_lyrics  # noqa: E402
import terminal  # noqa: E402
import playback  # noqa: E402
import synthetic  # noqa: E402
from song_words import chosen_words, raw_text, shown_value, xf_lyric_events  # noqa: E402

COLUMNS, LINES = 80, 25
LOOK_AHEAD_BEATS = 2
KARAOKE = '--karaoke'
# The waiting and the sung colour when --colors does not say.
DEFAULT_COLORS = (0, 31)
# Faults printed per kind and song; the rest are counted.
SHOWN = 6


# ---------------------------------------------------------------- the words

@dataclass
class Syllable:
    number: int  # in song order, from 0
    tick: int
    text: str  # as the screen shows it
    step: int = 0  # the step it is due on
    cells: list = field(default_factory=list)  # [(row, column)] where it lit, from 0
    lit: int = None  # the step it lit on
    shown: int = None  # the first step it stood waiting at its place from
    readings: list = field(default_factory=list)  # [(kanji, reading)] shown above it


def midi_syllables(midi, encoding):
    return [(tick, shown_value(value).decode(encoding, errors='replace'))
            for tick, value in chosen_words(midi) if shown_value(value)]


def list_syllables(event_list, grid, encoding):
    """[(tick, text)] of an event list's words, each at the start of its
    beat: lyric events, or text events where the list has no lyric event."""
    lines = re.split(rb'\r\n|\r|\n', event_list.split(b'\x1a')[0])
    lyric_mode = any(playback.LYRIC_MARK in line for line in lines)
    kind = playback.KIND_LYRIC if lyric_mode else playback.KIND_TEXT
    start = {(measure, beat): tick for tick, measure, beat, _ in grid}
    found = []
    for line in lines:
        parts = playback.fields(line)
        if parts[4] != kind or not shown_value(parts[6]):
            continue
        key = (int(parts[3][0:5]), int(parts[3][6:8]))
        if key in start:
            found.append((start[key], shown_value(parts[6]).decode(encoding, errors='replace')))
    return found


# ---------------------------------------------------------------- readings

KANJI = re.compile('[\u3400-\u9fff\uf900-\ufaff\u3005]+$')


def xf_lyrics(path):
    """[(tick, text)] of the lyric events of an XF file's XFKM chunk."""
    return xf_lyric_events(pathlib.Path(path).read_bytes())


def xf_readings(path, encoding='cp932', words=None):
    """{tick: [(kanji, reading)]}: the readings of an XF file's words, each
    with the run of kanji right before its bracket, its blanks dropped; a
    reading the next events go on with is whole at its kanji's tick. Adds
    to words, a list, (tick, text) of each lyric as it shows."""
    lyrics = [(tick, text.decode(encoding, errors='replace')) for tick, text in xf_lyrics(path)]
    found = {}
    inside = False  # a reading left open by the event before
    for index, (tick, text) in enumerate(lyrics):
        shown, kept = '', ''
        position = 0
        if inside:
            close = text.find(']')
            position = len(text) if close < 0 else close + 1
            inside = close < 0
        while position < len(text):
            char = text[position]
            if char != '[':
                shown += char if char not in '/<>%^' and char >= ' ' else ''
                kept += ' ' if char == '^' else char if char not in '/<>%' and char >= ' ' else ''
                position += 1
                continue
            close = text.find(']', position)
            reading = text[position + 1:] if close < 0 else text[position + 1:close]
            later = index + 1
            while close < 0 and later < len(lyrics):
                rest = lyrics[later][1]
                close_there = rest.find(']')
                reading += rest if close_there < 0 else rest[:close_there]
                if close_there >= 0:
                    break
                later += 1
            reading = ''.join(c for c in reading if c not in ' \u3000/<>%^' and c >= ' ')
            kanji = KANJI.search(shown)
            if kanji and reading:
                found.setdefault(tick, []).append((kanji.group(0), reading))
            shown = ''
            position = len(text) if close < 0 else close + 1
            inside = close < 0
        if words is not None and kept.strip():
            words.append((tick, kept))
    return found


def xf_variant(source, target, change, head=None, end=None):
    """Writes target: the XF file source with each lyric of its XFKM chunk
    (the last chunk) turned into change(index, text), text as Shift_JIS;
    with head, that file's bytes and the source's XFIH chunk before it; with
    end, the lyrics after that tick left out."""
    data = pathlib.Path(source).read_bytes()
    at = data.find(b'XFKM')
    if head is not None:
        information = data.find(b'XFIH')
        head += data[information:at] if 0 <= information < at else b''
    else:
        head = data[:at]

    number = synthetic.var_len
    events, last = b'', 0
    for index, (tick, text) in enumerate(xf_lyrics(source)):
        if end is not None and tick > end:
            break
        text = change(index, text.decode('cp932')).encode('cp932')
        events += number(tick - last) + b'\xff\x05' + number(len(text)) + text
        last = tick
    events = number(0) + b'\xff\x07' + number(12) + b'$Lyrc:1:0:JP' + events + b'\x00\xff\x2f\x00'
    pathlib.Path(target).write_bytes(head + b'XFKM' + len(events).to_bytes(4, 'big') + events)


# Readings wider than their kanji, more than a column each side: lines
# spaced out where they would touch.
WIDE_READINGS = {'見': 'みいだす', '限': 'かぎりなく', '空': 'おおぞら', '雲': 'くもま',
                 '匂': 'にお い', '出': 'いづ'}


def wide_readings(index, text):
    return re.sub(r'(.)\[[^\]]*\]', lambda m: f'{m.group(1)}[{WIDE_READINGS[m.group(1)]}]', text)


# "かすみか" in one line as four syllables of kanji, each with its reading
# (the last two kanji of one syllable under one reading, the third's reading
# spread over two events as XF files do): readings side by side.
KANJI_LINE = ['霞[か す み]', '春[は', 'る]', '夕空[ゆう ぞら]%']


def kanji_line(index, text):
    return KANJI_LINE[index - 18] if 18 <= index < 22 else text


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in text)


def check_readings(shots, step, syllable, unexplained, waiting, faults, clock):
    """Each reading of a syllable lit on its step, on the row right above its
    kanji, centred over them (half a column to the left where the
    difference is odd), and waiting there on the step before. Takes its
    cells out of unexplained."""
    text = ''.join(syllable.text.split())
    for kanji, reading in syllable.readings:
        at = text.find(kanji)
        if at < 0 or at >= len(syllable.cells):
            faults.add('readings', f'{clock.where(step)}: {kanji!r} not found in '
                                   f'{syllable.text!r} for its reading {reading!r}')
            continue
        row, column = syllable.cells[at]
        start = column + (width(kanji) - width(reading)) // 2
        want, x = [], start
        for char in reading:
            want.append((row - 1, x, char))
            x += width(char)
        missing = [cell for cell in want if cell not in unexplained]
        before = shots[step - 1] if step else None
        waited = before is None or all(
            before.chars[y][x] == char and before.colors[y][x] == waiting for y, x, char in want)
        if missing or not waited or row == 0:
            shown = ''.join(shots[step].chars[row - 1]).strip() if row else ''
            faults.add('readings', f'{clock.where(step)}: the reading {reading!r} of {kanji!r} '
                                   f'(row {row + 1} column {column + 1}) is not '
                                   f'{"waiting, then " if not waited else ""}lit at row {row} '
                                   f'column {start + 1}; that row shows {shown!r}')
        for cell in want:
            if cell in unexplained:
                unexplained.remove(cell)


# The @T texts a title takes: the song's name, singer and author.
TITLE_TEXTS = 3


def expected_title(midi, encoding):
    """A karaoke file's first @T texts joined, else the first track's name;
    '' for none."""
    titles = [raw_text(message)[2:].strip() for track in midi.tracks for message in track
              if message.type == 'text' and raw_text(message).startswith(b'@T')]
    titles = [title for title in titles if title][:TITLE_TEXTS]
    if not titles:
        titles = [message.name.encode('latin-1').strip() for message in midi.tracks[0]
                  if message.type == 'track_name'][:1]
    return b' - '.join(title for title in titles if title).decode(encoding, errors='replace')


# ---------------------------------------------------------------- timing

def sixteenth_step(division):
    """The ticks of the coarsest step of (n+1)/24 of a quarter note, a
    sixteenth note at most, that divides division evenly; None where none
    does."""
    for size in (6, 4, 3, 2, 1):
        if size * division % 24 == 0:
            return size * division // 24
    return None


class Clock:
    """The steps of a conversion: their ticks, and where each lies in
    beats."""

    def __init__(self, midi, fine):
        self.grid = playback.beat_grid(midi)
        self.beat_starts = [tick for tick, _, _, _ in self.grid]
        self.step = sixteenth_step(midi.ticks_per_beat) if fine else None
        if self.step:
            self.ticks = list(range(0, self.grid[-1][0] + 1, self.step))
        else:
            self.ticks = list(self.beat_starts)

    def step_of(self, tick):
        return bisect.bisect_right(self.ticks, tick) - 1

    def beats(self, tick):
        """tick as a count of beats from the start, with its fraction."""
        index = max(0, bisect.bisect_right(self.beat_starts, tick) - 1)
        start, _, _, length = self.grid[index]
        return index + (tick - start) / length

    def where(self, step):
        tick = self.ticks[step]
        index = max(0, bisect.bisect_right(self.beat_starts, tick) - 1)
        start, measure, beat, length = self.grid[index]
        inside = f' +{tick - start}/{length}' if tick != start else ''
        return f'step {step} (tick {tick}, {measure}:{beat}{inside})'


# ---------------------------------------------------------------- playing

def planted(midi, markers, keep_words):
    """A copy of midi with a text event <<label>> at every (tick, label) of
    markers, with or without the song's own word events."""
    copy = midi if keep_words else playback.with_markers(midi, [])
    if not keep_words:
        copy.tracks.pop()
    result = mido.MidiFile(type=1, ticks_per_beat=midi.ticks_per_beat)
    result.tracks.extend(copy.tracks)
    track, last = mido.MidiTrack(), 0
    for tick, label in markers:
        track.append(mido.MetaMessage('text', text=f'<<{label}>>', time=tick - last))
        last = tick
    result.tracks.append(track)
    return result


color_name = terminal.color_name


class Shot:
    """One screen as a person sees it: per row, the characters (a
    double-width character's second cell holds '', a cell without ink ' ') and
    their looks (the colour, and any other attribute in force)."""
    __slots__ = ('chars', 'colors', 'scrolls')

    def __init__(self, chars, colors, scrolls):
        self.chars, self.colors, self.scrolls = chars, colors, scrolls


def shift_jis_width(width):
    """wcwidth as a Shift_JIS display counts: every character of two bytes
    takes two cells, those Unicode calls ambiguous ('●') too, as in the X
    window and a Japanese console."""
    def counted(char):
        try:
            return 2 if len(char.encode('cp932')) == 2 else width(char)
        except UnicodeEncodeError:
            return width(char)
    return counted


def screens(output, labels, encoding):
    """[Shot] after each step: the player's output fed to the emulator up to
    each marker of labels (step order) and the step's part after it; a
    Shift_JIS script's characters in the cells a Shift_JIS display gives."""
    width = pyte.screens.wcwidth
    if encoding == 'cp932':
        pyte.screens.wcwidth = shift_jis_width(width)
    try:
        return emulated_screens(output, labels, encoding)
    finally:
        pyte.screens.wcwidth = width


def emulated_screens(output, labels, encoding):
    screen = terminal.TerminalScreen()
    stream = pyte.Stream(screen)
    decoder = codecs.getincrementaldecoder(encoding)(errors='replace')
    parts = {label: b'' for label in labels}
    output = output.split(b'Playing time: ')[0]
    before = b''
    for label, part in playback.between_markers(output):
        if label is None:
            before += part
        elif label in parts:
            parts[label] += part
    stream.feed(decoder.decode(before))
    # What the player prints before the song starts is no part of it.
    screen.scrolls = 0
    chars = [None] * LINES
    colors = [None] * LINES
    screen.dirty.update(range(LINES))
    shots = []
    for label in labels:
        stream.feed(decoder.decode(parts[label]))
        for y in screen.dirty:
            if y < LINES:
                cells = [terminal.seen(screen.buffer[y][x]) for x in range(COLUMNS)]
                chars[y] = tuple(char for char, _ in cells)
                colors[y] = tuple(look for _, look in cells)
        screen.dirty.clear()
        shots.append(Shot(tuple(chars), tuple(colors), screen.scrolls))
    return shots


def play(midi, script, workdir, name):
    directory = workdir / name
    directory.mkdir()
    return playback.play(midi, script, directory, 't')


# ---------------------------------------------------------------- checks

class Faults:
    """The faults of one conversion, by kind, the first few of each shown."""

    def __init__(self):
        self.kinds = {}

    def add(self, kind, message):
        self.kinds.setdefault(kind, []).append(message)

    def messages(self):
        out = []
        for kind, messages in self.kinds.items():
            out += messages[:SHOWN]
            if len(messages) > SHOWN:
                out.append(f'... and {len(messages) - SHOWN} more: {kind}')
        return out


def text_of(shot, cells):
    return ''.join(shot.chars[y][x] for y, x in cells)


def newly_lit(before, shot, sung):
    """[(row, column, char)] that turned to the sung colour (or changed while
    in it) on this step, in reading order; blanks are not text."""
    found = []
    for y in range(LINES):
        chars, colors = shot.chars[y], shot.colors[y]
        if before is not None and chars is before.chars[y] and colors is before.colors[y]:
            continue
        for x in range(COLUMNS):
            if colors[x] != sung or chars[x] in (' ', ''):
                continue
            if before is None or before.colors[y][x] != sung or before.chars[y][x] != chars[x]:
                found.append((y, x, chars[x]))
    return found


def assign(due, lit):
    """Finds each syllable of due among the cells of lit: its characters
    (blanks aside) side by side on one row, right after the syllable before
    where they are there, else the first place they are; a hyphen after it
    goes with it where the line breaks inside a word. Sets the cells of each
    syllable found; gives the syllables not found and the cells of lit that
    no syllable explains."""
    used = [False] * len(lit)
    missing, after = [], 0

    def fits(at, chars, blanks):
        if at + len(chars) > len(lit):
            return False
        for offset, char in enumerate(chars):
            y, x, shown = lit[at + offset]
            if used[at + offset] or shown != char:
                return False
            # Side by side: a double-width character or blanks may come
            # between.
            if offset and (y != lit[at + offset - 1][0]
                           or x - lit[at + offset - 1][1] > 2 + blanks[offset]):
                return False
        return True

    for index, syllable in enumerate(due):
        chars, blanks, gap = [], [], 0
        for char in syllable.text:
            if char == ' ':
                gap += 1
            else:
                chars.append(char)
                blanks.append(gap)
                gap = 0
        places = [after] + [at for at in range(len(lit)) if at != after]
        at = next((at for at in places if fits(at, chars, blanks)), None)
        if at is None:
            missing.append(syllable)
            continue
        end = at + len(chars)
        following = next((c for s in due[index + 1:] for c in s.text if c != ' '), None)
        if (end < len(lit) and not used[end] and lit[end][2] == '-' and following != '-'
                and lit[end][0] == lit[end - 1][0] and lit[end][1] == lit[end - 1][1] + 1):
            end += 1
        for cell in range(at, end):
            used[cell] = True
        syllable.cells = [cell[:2] for cell in lit[at:end]]
        after = end
    return missing, [cell for cell, taken in zip(lit, used) if not taken]


def look_back(shots, syllable, waiting):
    """The first step from which the syllable stood at its place in the
    waiting colour, without a break, up to the step before it lit."""
    want = [shots[syllable.lit].chars[y][x] for y, x in syllable.cells]
    first = syllable.lit
    for step in range(syllable.lit - 1, -1, -1):
        shot = shots[step]
        if all(shot.chars[y][x] == char and shot.colors[y][x] == waiting
               for (y, x), char in zip(syllable.cells, want)):
            first = step
        else:
            break
    return first


def check_lighting(shots, syllables, clock, colors, faults):
    """Every step lights exactly the syllables due on it; each lit syllable
    stood waiting before and stays lit while its line is on screen."""
    waiting, sung = (color_name(number) for number in colors)
    by_step = {}
    for syllable in syllables:
        by_step.setdefault(syllable.step, []).append(syllable)
    for step, shot in enumerate(shots):
        lit = newly_lit(shots[step - 1] if step else None, shot, sung)
        due = [syllable for syllable in by_step.get(step, []) if syllable.text.strip()]
        if not lit and not due:
            continue
        missing, unexplained = assign(due, lit)
        for syllable in due:
            if syllable.readings and syllable not in missing:
                check_readings(shots, step, syllable, unexplained, waiting, faults, clock)
        if missing or unexplained:
            lit_text = ', '.join(f'{"".join(c for _, _, c in run)!r} at row {run[0][0] + 1} '
                                 f'column {run[0][1] + 1}' for run in runs(unexplained))
            what = []
            if missing:
                what.append('due to light ' + ' '.join(repr(s.text) for s in missing)
                            + ', not lit' + waiting_place(shots, step, missing[0], waiting))
            if unexplained:
                what.append(f'lit {lit_text}, which is not due')
            faults.add('wrong syllables lit', f'{clock.where(step)}: ' + '; '.join(what))
        for syllable in due:
            if syllable not in missing:
                syllable.lit = step
                syllable.shown = look_back(shots, syllable, waiting)


def waiting_place(shots, step, syllable, waiting):
    """Where the syllable stood waiting on the step before, as a note: a
    place that changed on this step first."""
    if step == 0:
        return ''
    before, now = shots[step - 1], shots[step]
    chars = ''.join(syllable.text.split())
    found = []
    for y in range(LINES):
        cells = [(x, char) for x, char in enumerate(before.chars[y])
                 if char not in (' ', '') and before.colors[y][x] == waiting]
        text = ''.join(char for _, char in cells)
        at = text.find(chars) if chars else -1
        while at >= 0:
            places = [x for x, _ in cells[at:at + len(chars)]]
            changed = any(now.chars[y][x] != before.chars[y][x] for x in places)
            found.append((not changed, y, places[0]))
            at = text.find(chars, at + 1)
    if not found:
        return ''
    _, y, x = min(found)
    return (f' (it stood waiting at row {y + 1} column {x + 1} on the step before; '
            f'that row now shows {"".join(now.chars[y]).strip()!r})')


def runs(lit):
    """lit cut where a row ends or a gap comes."""
    out = []
    for cell in lit:
        if out and out[-1][-1][0] == cell[0] and out[-1][-1][1] + 2 >= cell[1]:
            out[-1].append(cell)
        else:
            out.append([cell])
    return out


def check_staying(shots, syllables, clock, colors, faults):
    """A lit syllable stays lit, whole, until its line is cleared; a line is
    cleared only once the syllable after its last one has been sung."""
    sung = color_name(colors[1])
    lit = [syllable for syllable in syllables if syllable.lit is not None and syllable.cells]
    # The syllables sharing a row one after the other make a line.
    line_end = {}
    start = 0
    for index in range(1, len(lit) + 1):
        if index == len(lit) or lit[index].cells[0][0] != lit[start].cells[0][0]:
            for member in lit[start:index]:
                line_end[member.number] = index
            start = index
    for index, syllable in enumerate(lit):
        want = [shots[syllable.lit].chars[y][x] for y, x in syllable.cells]
        rows = {y for y, _ in syllable.cells}
        for step in range(syllable.lit + 1, len(shots)):
            shot, before = shots[step], shots[step - 1]
            if all(shot.chars[y] is before.chars[y] and shot.colors[y] is before.colors[y]
                   for y in rows):
                continue
            held = [shot.chars[y][x] == char and shot.colors[y][x] == sung
                    for (y, x), char in zip(syllable.cells, want)]
            if all(held):
                continue
            row, column = syllable.cells[0]
            if any(held):
                faults.add('lit syllables broken up',
                           f'{clock.where(step)}: {syllable.text!r} (lit on step {syllable.lit}'
                           f' at row {row + 1} column {column + 1}) shows '
                           f'{text_of(shot, syllable.cells)!r}, partly lit')
                break
            after = line_end[syllable.number]
            if after == len(lit) or lit[after].lit > step:
                following = ('the song has no more words' if after == len(lit) else
                             f'the next line starts with {lit[after].text!r} on step '
                             f'{lit[after].lit}')
                faults.add('lines cleared early',
                           f'{clock.where(step)}: {syllable.text!r} (lit on step {syllable.lit} '
                           f'at row {row + 1} column {column + 1}) is gone; {following}')
            break


def check_look_ahead(syllables, clock, faults):
    """The beats each syllable stood waiting: [beats], and apart from them
    those of the syllables sung before the first 2 beats are over."""
    figures, early = [], []
    for syllable in syllables:
        if syllable.lit is None or syllable.shown is None:
            continue
        beats = clock.beats(clock.ticks[syllable.lit]) - clock.beats(clock.ticks[syllable.shown])
        if beats < LOOK_AHEAD_BEATS - 1e-9 and syllable.shown == 0:
            # Sung in the song's first beats and drawn on its first screen:
            # as early as it can be.
            early.append(beats)
            continue
        figures.append(beats)
        if beats < LOOK_AHEAD_BEATS - 1e-9:
            row, column = syllable.cells[0]
            faults.add('syllables shown late',
                       f'{clock.where(syllable.lit)}: {syllable.text!r} at row {row + 1} column '
                       f'{column + 1} stood waiting {beats:.2f} beats only, from '
                       f'{clock.where(syllable.shown)}')
    return figures, early


def check_screen_rules(shots, syllables, title, clock, faults):
    """The title and the first words on the first screen; nothing in column
    80; no scrolling."""
    if not shots:
        faults.add('no screens', 'the player showed no step at all')
        return
    first = shots[0]
    rows = [''.join(chars).rstrip() for chars in first.chars]
    # A long title goes on to the next rows, whole.
    if title and ''.join(title.split()) not in ''.join(''.join(rows).split()):
        faults.add('title', f'the title {title!r} is not on the first screen: {rows[:3]}')
    words = [syllable for syllable in syllables if syllable.text.strip()]
    if words and words[0].shown not in (0, None):
        faults.add('first words', f'the first syllable {words[0].text!r} shows from '
                                  f'{clock.where(words[0].shown)}, not from the first step')
    reported = set()
    for step, shot in enumerate(shots):
        for y in range(LINES):
            if shot.chars[y][COLUMNS - 1] not in (' ', '') and y not in reported:
                reported.add(y)
                faults.add('column 80', f'{clock.where(step)}: row {y + 1} has '
                                        f'{shot.chars[y][COLUMNS - 1]!r} in column 80: '
                                        f'{"".join(shot.chars[y]).strip()!r}')
        if shot.scrolls != (shots[step - 1].scrolls if step else 0):
            faults.add('scrolling', f'{clock.where(step)}: the screen scrolls '
                                    f'{shot.scrolls - (shots[step - 1].scrolls if step else 0)}'
                                    ' times')


def expected_count_ins(syllables, clock, midi):
    """[(syllable, marks, beat steps)]: before the first syllable, where it
    comes 2 beats or more after the start, as many marks as there are beats
    before it up to min(4, numerator); after a gap of two measures or more
    between onsets, min(4, numerator) marks. The meter is the syllable's."""
    signatures = playback.signatures(midi)
    found, before = [], None
    for syllable in syllables:
        if not syllable.text.strip():
            continue
        numerator, denominator = next(
            (n, d) for tick, n, d in reversed(signatures) if tick <= syllable.tick)
        beat_ticks = midi.ticks_per_beat * 4 // denominator
        beat = max(1, beat_ticks // clock.step) if clock.step else 1
        marks = min(4, numerator)
        if before is None:
            if syllable.step >= 2 * beat:
                found.append((syllable, min(marks, syllable.step // beat), beat))
        elif syllable.step - before >= 2 * numerator * beat:
            found.append((syllable, marks, beat))
        before = syllable.step
    return found


SHIFT_JIS_MARK, UTF8_MARK = '●'.encode('cp932'), '●'.encode('utf-8')


def count_in_mark(job, script, encoding):
    """The bytes of a count-in's mark: a wide circle in a script of the
    Japanese set or UTF-8, "*" in a single-byte one. The set is the words':
    an event list's is Shift_JIS unless its words are UTF-8; a MIDI file's
    Shift_JIS only where its words hold Japanese characters, else CP1252."""
    if encoding.replace('-', '').replace('_', '').lower() in ('utf8',):
        return UTF8_MARK
    if any(switch.lower() in ('--from=cp1252', '--from=latin1') for switch in job.switches):
        return b'*'
    if not job.from_midi:
        return SHIFT_JIS_MARK
    words = script.replace(SHIFT_JIS_MARK, b'')
    return SHIFT_JIS_MARK if encoding == 'cp932' and any(byte >= 0x80 for byte in words) else b'*'


def count_in_row(shot, mark):
    """[(row, marks)] of the rows holding nothing but marks, from column 1."""
    found = []
    for y in range(LINES):
        text = ''.join(shot.chars[y]).rstrip()
        if text and text.startswith(mark) and text == mark * (len(text) // len(mark)):
            found.append((y, len(text) // len(mark)))
    return found


def check_count_ins(shots, syllables, clock, midi, mark, faults):
    """On every step, the marks the count-ins call for and no others: k
    marks from k beats before a count-in's syllable up to the beat after,
    none on its step, in a row of their own right above its block (the
    syllable's row, or its reading row, comes next). Gives the count-ins,
    as (measure:beat, marks)."""
    wanted = {}
    places = []
    for syllable, marks, beat in expected_count_ins(syllables, clock, midi):
        _, measure, beat_number, _ = clock.grid[
            max(0, bisect.bisect_right(clock.beat_starts, syllable.tick) - 1)]
        places.append((f'{measure}:{beat_number}', marks))
        for k in range(marks, 0, -1):
            for step in range(max(0, syllable.step - k * beat), syllable.step - (k - 1) * beat):
                wanted[step] = (k, syllable)
    for step, shot in enumerate(shots):
        rows = count_in_row(shot, mark)
        want = wanted.get(step)
        if want is None:
            if rows:
                faults.add('count-ins', f'{clock.where(step)}: {rows[0][1]} marks at row '
                                        f'{rows[0][0] + 1}, where no count-in is due')
            continue
        k, syllable = want
        if len(rows) != 1 or rows[0][1] != k:
            faults.add('count-ins', f'{clock.where(step)}: {k} marks due before '
                                    f'{syllable.text!r} on step {syllable.step}; the screen '
                                    f'shows {[(y + 1, n) for y, n in rows]} (row, marks)')
            continue
        if syllable.cells:
            below = syllable.cells[0][0] - rows[0][0]
            between = ''.join(shot.chars[rows[0][0] + 1]).strip() if below == 2 else ''
            if below not in (1, 2) or (below == 2 and not syllable.readings and between):
                faults.add('count-ins', f'{clock.where(step)}: the marks at row {rows[0][0] + 1} '
                                        f'do not stand right above {syllable.text!r} '
                                        f'(row {syllable.cells[0][0] + 1})')
    return places


def check_same_rows(plain, with_words, clock, faults):
    """The rows of words are the same played with the song's own word events
    as without them."""
    for step, (a, b) in enumerate(zip(plain, with_words)):
        for y in range(LINES):
            if a.chars[y] != b.chars[y] or a.colors[y] != b.colors[y]:
                faults.add('rows changed by the song\'s own words',
                           f'{clock.where(step)}: row {y + 1} shows '
                           f'{"".join(b.chars[y]).rstrip()!r} with the song\'s words, '
                           f'{"".join(a.chars[y]).rstrip()!r} without')
                break
    if len(plain) != len(with_words):
        faults.add('rows changed by the song\'s own words',
                   f'{len(with_words)} steps shown with the song\'s words, {len(plain)} without')


# ---------------------------------------------------------------- a song

@dataclass
class Job:
    """One conversion to check: the song's name as printed, its MIDI file
    (played, and converted for from_midi: a song gets the karaoke display
    without a switch), its event list (converted with --karaoke otherwise),
    and further switches. An XF file's words lie in a chunk of its own:
    words_from_list takes them from its event list, on the same beats, and
    title is the one its XF names give."""
    name: str
    midi_path: pathlib.Path
    event_list_path: pathlib.Path
    from_midi: bool
    switches: tuple = ()
    encoding: str = None
    colors: tuple = DEFAULT_COLORS
    words_from_list: bool = False
    title: str = None
    readings: bool = False  # an XF file's readings shown above their kanji
    # A sequence's: its syllables [(tick, text)] as worked out from it, and
    # the file converted where that is not the MIDI file played.
    words: list = None
    source_path: pathlib.Path = None
    words_from_xf: bool = False  # the words as the XF file's own lyrics show


@dataclass
class Result:
    name: str
    faults: list
    line: str
    look_ahead: list
    seconds: float


def script_colors(switches):
    for switch in switches:
        if switch.startswith('--colors='):
            return tuple(int(n) for n in switch.split('=', 1)[1].split(','))
    return DEFAULT_COLORS


def run_job(job, binary):
    started = time.monotonic()
    try:
        return check_job(job, binary, started)
    except Exception:  # noqa: BLE001 -- one song's surprise must not hide the others
        return Result(job.name, [traceback.format_exc()], 'FAILED', [],
                      time.monotonic() - started)


def check_job(job, binary, started):
    faults = Faults()
    midi = mido.MidiFile(str(job.midi_path))
    clock = Clock(midi, job.from_midi)
    source = job.source_path or (job.midi_path if job.from_midi else job.event_list_path)
    with tempfile.TemporaryDirectory(prefix='lyraskein-karaoke-') as tmp:
        workdir = pathlib.Path(tmp)
        try:
            switches = job.switches if job.from_midi else (KARAOKE,) + job.switches
            script = playback.convert(binary, source, workdir, switches)
        except playback.RunFailed as failure:
            return Result(job.name, [str(failure)], 'FAILED', [], time.monotonic() - started)
        encoding = check_screen.script_encoding(script, job.encoding)
        if clock.step is not None:
            mode = re.search(rb'@WMODE\((\d+)\)', script)
            wanted = clock.step * 24 // midi.ticks_per_beat - 1
            if mode is None or int(mode.group(1)) != wanted:
                faults.add('step', f'the script\'s step is '
                                   f'{mode.group(0).decode() if mode else "not set"}; '
                                   f'@WMODE({wanted}) divides {midi.ticks_per_beat} ticks evenly')
        steps = len(check_screen.script_steps(script))
        labels = [f'step {k}' for k in range(len(clock.ticks))]
        markers = list(zip(clock.ticks, labels))
        if steps > len(labels):
            faults.add('steps', f'the script has {steps} steps for {len(labels)} of the song')
        try:
            with_words = play(planted(midi, markers, True), script, workdir, 'with')
            plain = play(planted(midi, markers, False), script, workdir, 'without')
        except playback.RunFailed as failure:
            return Result(job.name, [str(failure)], 'FAILED', [], time.monotonic() - started)
    if job.words is not None:
        words = job.words
    elif job.words_from_xf:
        words = []
        xf_readings(job.midi_path, words=words)
    elif job.from_midi and not job.words_from_list:
        words = midi_syllables(midi, encoding)
    else:
        words = list_syllables(job.event_list_path.read_bytes(), clock.grid, encoding)
    syllables = [Syllable(number, tick, text, clock.step_of(tick))
                 for number, (tick, text) in enumerate(words)]
    if job.readings:
        readings = {}
        for tick, found in xf_readings(job.midi_path).items():
            readings.setdefault(clock.step_of(tick), []).extend(found)
        for syllable in syllables:
            syllable.readings = [(kanji, reading) for kanji, reading
                                 in readings.get(syllable.step, []) if kanji in syllable.text]
    shots = screens(with_words, labels, encoding)
    plain_shots = screens(plain, labels, encoding)
    check_lighting(shots, syllables, clock, job.colors, faults)
    check_staying(shots, syllables, clock, job.colors, faults)
    look_ahead, early = check_look_ahead(syllables, clock, faults)
    title = job.title if job.title is not None else (
        expected_title(midi, encoding) if job.from_midi else '')
    check_screen_rules(shots, syllables, title, clock, faults)
    check_same_rows(plain_shots, shots, clock, faults)
    mark = count_in_mark(job, script, encoding).decode(encoding, errors='replace')
    count_ins = check_count_ins(shots, syllables, clock, midi, mark, faults)
    lit = sum(1 for syllable in syllables if syllable.lit is not None)
    timing = f'a step of {clock.step} ticks' if clock.step else 'a step a beat'
    figures = (f'look-ahead min {min(look_ahead):.2f} beats, median '
               f'{statistics.median(look_ahead):.2f}' if look_ahead else 'no look-ahead figures')
    if early:
        figures += (f' ({len(early)} sung in the first {LOOK_AHEAD_BEATS} beats, shown from '
                    'the start)')
    verdict = 'FAILED' if faults.kinds else 'ok'
    shown_readings = sum(len(syllable.readings) for syllable in syllables)
    extras = (f'{shown_readings} readings, count-ins ' +
              (', '.join(f'{marks} {mark} before {where}' for where, marks in count_ins)
               if count_ins else 'none'))
    line = (f'{len(syllables)} syllables ({lit} lit as due) over {len(shots)} steps, {timing} '
            f'of {midi.ticks_per_beat}; {figures}; {extras}; {verdict}')
    return Result(job.name, faults.messages(), line, look_ahead, time.monotonic() - started)


# ---------------------------------------------------------------- the songs

# Synthetic songs played from their MIDI file (words on the beat, in
# several meters and character sets, over many lines) and from their event
# list; one with other colours. (Not long_beats: a beat of 580 bytes of words
# fills more lines than a block holds, and the player prints it at the cursor
# too, more than the rows kept free for it hold, so that the screen scrolls
# whatever the script does.)
SYNTHETIC = [synthetic.odd_meters, synthetic.seven_eight, synthetic.six_eight,
             synthetic.long_latin, synthetic.shift_jis_pages, synthetic.meter_page_break,
             synthetic.own_lines, synthetic.joined_words] + synthetic.ENCODING_SONGS
OTHER_COLORS = ('--colors=36,33',)
TRACK_TITLE = 'Row, Row, Row Your Boat'
# The titles the XF fixtures' XFln texts give.
XF_TITLES = {'sakura_xf.mid': 'さくら さくら'}



def vocal_jobs(folder, tmp):
    """The VOCALOID sequence played as the MIDI file it is, and the UTAU
    sequences beside a MIDI file of their tempos made here (a player plays
    no .ust); their syllables as check_vocal_lyrics.py works them out."""
    found = []
    for path in sorted(folder.glob('*.vsq')):
        _, _, _, notes = check_vocal_lyrics.vsq_notes(path)
        found.append(Job(f'{path.name} (VOCALOID sequence)', path, None, True, encoding='cp932',
                         title='', words=notes))
    for path in sorted(folder.glob('*.ust')):
        tempos, notes, encoding = check_vocal_lyrics.ust_notes(path)
        midi = mido.MidiFile(type=1, ticks_per_beat=480)
        track, last = mido.MidiTrack(), 0
        track.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))
        for tick, micros in sorted(tempos, key=lambda t: t[0]):
            track.append(mido.MetaMessage('set_tempo', tempo=round(micros), time=tick - last))
            last = tick
        end = max(tick for tick, _ in notes) + 4 * 480
        track.append(mido.MetaMessage('marker', text='end', time=end - last))
        midi.tracks.append(track)
        midi_path = tmp / (path.stem + '_tempo.mid')
        midi.save(str(midi_path))
        found.append(Job(f'{path.name} (UTAU sequence)', midi_path, None, True, encoding=encoding,
                         title='', words=notes, source_path=path))
    return found


def jobs(songs_dir, xf_dir, tmp):
    found = []
    if xf_dir:
        for name, midi_path, event_list_path in playback.song_files(xf_dir, playback.Report()):
            found.append(Job(f'{name} (XF file)', midi_path, event_list_path, True,
                             words_from_list=True, title=XF_TITLES.get(name, ''), readings=True))
            found.append(Job(f'{name} (XF file) --no-ruby', midi_path, event_list_path, True,
                             ('--no-ruby',), words_from_list=True,
                             title=XF_TITLES.get(name, '')))
            # Made from it: readings wider than their kanji; kanji side by
            # side in one line, each with its reading.
            for variant, change in (('wide_readings', wide_readings), ('kanji_line', kanji_line)):
                if name != 'sakura_xf.mid':
                    continue
                path = tmp / f'sakura_xf_{variant}.mid'
                xf_variant(midi_path, path, change)
                found.append(Job(f'sakura_xf_{variant}.mid (XF file) --to=utf-8', path,
                                 event_list_path, True, ('--to=utf-8',), readings=True,
                                 words_from_xf=True, title=XF_TITLES[name]))
    if songs_dir:
        report = playback.Report()
        for name, midi_path, event_list_path in playback.song_files(songs_dir, report):
            # A MIDI file without a word is the no-lyrics stop (test.mid);
            # its event list still makes a script of empty beats.
            if playback.expected_words(event_list_path.read_bytes(), (playback.OWN_LINES,)):
                found.append(Job(f'{name} (MIDI file)', midi_path, event_list_path, True))
            found.append(Job(f'{name} (event list)', midi_path, event_list_path, False))
        for song, messages in report.failures.items():
            raise SystemExit(f'{song}: {messages[0]}')
    vocal = songs_dir.parent / 'vocal' if songs_dir else None
    if vocal and vocal.is_dir():
        found += vocal_jobs(vocal, tmp)
    for make in SYNTHETIC:
        song = make()
        midi_path, event_list_path = synthetic.write(song, tmp)
        found.append(Job(f'{song.name} (MIDI file)', midi_path, event_list_path, True,
                         encoding=song.encoding))
        found.append(Job(f'{song.name} (event list)', midi_path, event_list_path, False,
                         song.switches, song.encoding))
    # With a name on its first track, its title.
    song = synthetic.six_eight()
    song.name = 'six_eight_colors'
    midi_path, event_list_path = synthetic.write(song, tmp)
    midi = mido.MidiFile(str(midi_path))
    midi.tracks[0].insert(0, mido.MetaMessage('track_name', name=TRACK_TITLE))
    midi.save(str(midi_path))
    found.append(Job(f'{song.name} (MIDI file) {OTHER_COLORS[0]}', midi_path, event_list_path,
                     True, OTHER_COLORS, colors=script_colors(OTHER_COLORS)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--songs', help='directory of NAME.mid or NAME.kar with NAME.txt')
    parser.add_argument('--xf', help='directory of XF files NAME.mid with NAME.txt')
    parser.add_argument('--only', help='check only the songs whose name holds this')
    parser.add_argument('--jobs', type=int, default=2, help='songs checked at once')
    args = parser.parse_args()
    started = time.monotonic()
    failed = 0
    with tempfile.TemporaryDirectory(prefix='lyraskein-songs-') as tmp:
        todo = [job for job in jobs(pathlib.Path(args.songs) if args.songs else None,
                                    pathlib.Path(args.xf) if args.xf else None, pathlib.Path(tmp))
                if not args.only or args.only in job.name]
        with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
            for result in pool.map(run_job, todo, [args.binary] * len(todo)):
                print(f'{result.name}: {result.line} ({result.seconds:.1f} s)', flush=True)
                if result.faults:
                    failed += 1
                    for message in result.faults:
                        print(f'  {message}', flush=True)
    print(f'{len(todo)} conversions, {failed} failed; {time.monotonic() - started:.1f} s in all')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
