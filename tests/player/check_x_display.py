#!/usr/bin/env python3
"""Plays converted scripts in TiMidity++'s X WRD window and checks that
every picture of it is a screen the terminal display shows for the same
script, in the order the terminal shows them.

Each song is converted, then played twice:

- in the X display (-Wx) under Xvfb, paced in real time by a JACK server on
  its dummy driver, the window captured about every 0.1 s (two shots in a
  row, kept only when equal: one taken mid-redraw differs) and read as
  80x25 cells: whether each has ink and its colour (x_display.py);
- on the terminal display (-Wt) beside a copy of the MIDI file with a marker
  on every step and without the song's own word events (which the terminal
  interface prints and the X window does not show), its output read by the
  karaoke check's emulator after every step (check_karaoke.screens).

Every capture must be, cell by cell, one of the terminal's screens: the same
cells with ink, in the same colour (the terminal's default colour and 37 are
X's white; 30, black, is no ink on the black window), a double-width
character's two cells taken together; and the screens the captures are must
come in step order. Only before the first step may the window be blank: it
opens before the script draws. Per song it prints the captures, how many
matched, how many of the terminal's screens were seen and whether its last
one was; on a failure, the first capture that is no terminal screen, the
cells where it differs from the nearest one, and both as text art.

usage: check_x_display.py --binary LYRASKEIN --fixtures DIR [--only NAME] [--jobs N]

Exit status: 0 every capture matched, 1 a fault (or a tool is missing under
CI=true), 77 skipped because TiMidity++, mido, pyte, Xvfb, the JACK server,
xwd, xwininfo or the X server's Japanese fonts are missing.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import traceback
from dataclasses import dataclass, field

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402
import x_display  # noqa: E402

tools.NAMES.update(x_display.NAMES)
tools.require(['mido', 'pyte'], x_display.PROGRAMS)

import mido  # noqa: E402

import check_karaoke  # noqa: E402
import check_screen  # noqa: E402
import playback  # noqa: E402

COLUMNS = x_display.COLUMNS
# The terminal's colours as the X window draws them; black is no ink.
X_COLORS = {'default': 'white', 'white': 'white', 'red': 'red', 'green': 'green',
            'brown': 'yellow', 'blue': 'blue', 'magenta': 'magenta', 'cyan': 'cyan',
            'black': None}
# What the player prints of its own while the markers go on; no part of the
# script, and the X window does not show it.
PLAYER_NOTE = re.compile(rb'Last \d+ MIDI events are ignored\n?')
# Differing cells printed for the failing capture.
SHOWN_CELLS = 12
# Cells either side of the first differing one in the pixel art.
PIXEL_SPAN = 4


# ---------------------------------------------------------------- the terminal's screens

@dataclass
class Screen:
    """The terminal's screen over one run of steps that show the same: per
    cell the colour its ink has in X (None: no ink), the first cells of its
    double-width characters, and its text for the log."""
    first: int
    last: int
    grid: tuple
    wide: frozenset
    text: tuple

    def __post_init__(self):
        self.wide_rows = frozenset(y for y, _ in self.wide)

    def steps(self):
        return f'step {self.first}' + (f'-{self.last}' if self.last != self.first else '')


def x_color(char, look):
    """The colour X would draw a terminal cell in: None for no ink (a
    blank, a concealed cell, which the emulator reads blank, or black).
    Attributes other than a colour stay in the name ('red, bold'): X draws
    none of them, so such a cell is never taken for plain text."""
    if look.startswith('on '):  # a blank on a background: X fills the cell
        return X_COLORS.get(look[3:], look[3:])
    if char in ('', ' ') or char.isspace():
        return None
    base, *flags = look.split('+')
    color = X_COLORS.get(base, base)
    return color and ', '.join([color] + flags)


def terminal_cells(shot):
    grid, wide = [], set()
    for y, (chars, colors) in enumerate(zip(shot.chars, shot.colors)):
        row = []
        for x in range(COLUMNS):
            row.append(x_color(chars[x], colors[x]))
            if x + 1 < COLUMNS and chars[x + 1] == '' and chars[x] != '':
                wide.add((y, x))
        # A double-width character's second cell is inked as its first (the
        # comparison takes the two together).
        for y_wide, x in wide:
            if y_wide == y:
                row[x + 1] = row[x]
        grid.append(tuple(row))
    return tuple(grid), frozenset(wide)


def terminal_screens(shots):
    """[Screen]: the shots with the steps that show the same put together."""
    found = []
    for step, shot in enumerate(shots):
        grid, wide = terminal_cells(shot)
        if found and found[-1].grid == grid and found[-1].wide == wide:
            found[-1].last = step
            continue
        text = tuple(''.join(chars) for chars in shot.chars)
        found.append(Screen(step, step, grid, wide, text))
    return found


# ---------------------------------------------------------------- matching

def joined(*names):
    colors = set()
    for name in names:
        if name:
            colors.update(name.split('+'))
    return '+'.join(sorted(colors)) or None


def differences(capture, screen, limit=None):
    """[(row, column, X says, terminal says)] (from 0) where the capture is
    not the screen, over the screen's rows; a double-width character's two
    cells are one, at its first."""
    found = []
    for y, want in enumerate(screen.grid):
        got = capture[y]
        if got == want and y not in screen.wide_rows:
            continue
        x = 0
        while x < COLUMNS:
            if (y, x) in screen.wide:
                seen, expected, x_next = joined(got[x], got[x + 1]), want[x], x + 2
            else:
                seen, expected, x_next = got[x], want[x], x + 1
            if seen != expected:
                found.append((y, x, seen, expected))
                if limit and len(found) >= limit:
                    return found
            x = x_next
    return found


def blank(capture):
    return all(cell is None for row in capture for cell in row)


@dataclass
class Mismatch:
    index: int  # of the capture, from 0
    seconds: float
    nearest: int  # the index of the screen it differs least from
    cells: list
    earlier: int = None  # a screen before the one already seen that it is


@dataclass
class Matching:
    matched: int = 0
    seen: list = field(default_factory=list)  # indexes of the screens seen, in order
    opening: int = 0  # blank captures before the first step
    mismatches: list = field(default_factory=list)


def match(captures, grids, screens):
    """Walks the captures in order: each must be the screen it was on or a
    later one (the first that fits)."""
    result = Matching()
    at = 0
    for index, grid in enumerate(grids):
        if not result.seen and blank(grid):
            result.matched += 1
            result.opening += 1
            continue
        found = next((k for k in range(at, len(screens))
                      if not differences(grid, screens[k], limit=1)), None)
        if found is not None:
            result.matched += 1
            if not result.seen or result.seen[-1] != found:
                result.seen.append(found)
            at = found
            continue
        counts = [(len(differences(grid, screen)), k) for k, screen in enumerate(screens)]
        later = [pair for pair in counts if pair[1] >= at] or counts
        nearest = min(later)[1]
        earlier = next((k for count, k in counts if count == 0), None)
        result.mismatches.append(Mismatch(index, captures[index].seconds, nearest,
                                          differences(grid, screens[nearest]), earlier))
    return result


# ---------------------------------------------------------------- the log

def say(name):
    return name or 'no ink'


def mismatch_report(mismatch, capture, grid, screens):
    screen = screens[mismatch.nearest]
    lines = [f'capture {mismatch.index + 1} ({mismatch.seconds:.1f} s into play) is no '
             f'terminal screen from the one seen before on']
    if mismatch.earlier is not None:
        lines.append(f'  it is the terminal screen of {screens[mismatch.earlier].steps()}, '
                     'which comes before a screen already seen')
    lines.append(f'  nearest: the terminal screen of {screen.steps()}; '
                 f'{len(mismatch.cells)} cells differ:')
    for y, x, seen, expected in mismatch.cells[:SHOWN_CELLS]:
        char = screen.text[y][x] if x < len(screen.text[y]) else ' '
        lines.append(f'    row {y + 1} column {x + 1}: X says {say(seen)}, terminal says '
                     f'{say(expected)} ({char!r})')
    if len(mismatch.cells) > SHOWN_CELLS:
        lines.append(f'    ... and {len(mismatch.cells) - SHOWN_CELLS} more')
    rows = sorted({y for y, _, _, _ in mismatch.cells})
    lines.append('  the capture (a letter per cell for the colour of its ink: W white, R red, '
                 'G green, Y yellow, B blue, M magenta, C cyan, ? other, * several; . none):')
    lines += ['    ' + line for line in x_display.cell_art(grid)]
    lines.append(f'  the terminal screen of {screen.steps()} (its text, then its ink as above):')
    for y in range(len(screen.grid)):
        mark = '>' if y in rows else ' '
        lines.append(f'  {mark} {y + 1:2} {screen.text[y].rstrip()}')
    lines += ['    ' + line for line in x_display.cell_art(screen.grid)]
    y, x = mismatch.cells[0][:2]
    first, last = max(0, x - PIXEL_SPAN), min(COLUMNS - 1, x + PIXEL_SPAN)
    lines.append(f'  the pixels of row {y + 1}, columns {first + 1}-{last + 1} of the capture:')
    lines += ['    ' + line for line in x_display.pixel_art(capture.image(), y, first, last)]
    return lines


# ---------------------------------------------------------------- a song

@dataclass
class Job:
    """One conversion to play: its name as printed, the song, the switches
    and the script's character set where the song says."""
    name: str
    song: pathlib.Path
    switches: tuple
    encoding: str = None
    # (row, text) each some screen X showed must hold: every count of a
    # count-in's marks, the readings above their kanji.
    must_see: tuple = ()


@dataclass
class Result:
    name: str
    line: str
    faults: list
    seconds: float
    font_missing: bool = False


def run_job(job, binary):
    started = time.monotonic()
    try:
        return check_job(job, binary, started)
    except x_display.NoWindow as failure:
        return Result(job.name, 'not played' if failure.font_missing else 'FAILED',
                      [str(failure)], time.monotonic() - started, failure.font_missing)
    except Exception:  # noqa: BLE001 -- one song's surprise must not hide the others
        return Result(job.name, 'FAILED', [traceback.format_exc()], time.monotonic() - started)


def check_job(job, binary, started):
    midi = mido.MidiFile(str(job.song))
    clock = check_karaoke.Clock(midi, True)
    labels = [f'step {k}' for k in range(len(clock.ticks))]
    with tempfile.TemporaryDirectory(prefix='lyraskein-x-') as tmp:
        workdir = pathlib.Path(tmp)
        try:
            script = playback.convert(binary, job.song, workdir, job.switches)
            encoding = check_screen.script_encoding(script, job.encoding)
            output = check_karaoke.play(
                check_karaoke.planted(midi, list(zip(clock.ticks, labels)), False), script,
                workdir, 'terminal')
        except playback.RunFailed as failure:
            return Result(job.name, 'FAILED', [str(failure)], time.monotonic() - started)
        output = PLAYER_NOTE.sub(b'', output)
        screens = terminal_screens(check_karaoke.screens(output, labels, encoding))
        played = x_display.play(job.song, script, workdir / 'x')
    grids = [x_display.cells(capture.image()) for capture in played.captures]
    matching = match(played.captures, grids, screens)
    faults = []
    if matching.mismatches:
        first = matching.mismatches[0]
        faults += mismatch_report(first, played.captures[first.index], grids[first.index],
                                  screens)
    # The markers go on past the song's end; the window closes there.
    end_step = clock.step_of(playback.song_end(midi))
    last = next(k for k, screen in enumerate(screens) if screen.last >= end_step)
    last_seen = last in matching.seen
    if not last_seen:
        faults.append(f'the screen the song ends on ({screens[last].steps()}) never showed '
                      f'in X; the last seen: '
                      f'{screens[matching.seen[-1]].steps() if matching.seen else "none"}')
    for row, text in job.must_see:
        if not any(screens[k].text[row - 1].rstrip() == text for k in matching.seen):
            faults.append(f'no screen X showed has {text!r} at row {row}')
    rows = len(screens[0].grid)
    opening = f', {matching.opening} blank before the first step' if matching.opening else ''
    line = (f'{len(grids)} captures ({played.steady} of {played.pairs} pairs of shots steady'
            f'{opening}), {matching.matched} matched; {len(matching.seen)} of {last + 1} '
            f'terminal screens seen (rows 1-{rows}, {end_step + 1} steps), '
            f'{"the last one reached" if last_seen else "not the last"}; '
            f'played {played.seconds:.1f} s; {"FAILED" if faults else "ok"}')
    return Result(job.name, line, faults, time.monotonic() - started)


# ---------------------------------------------------------------- the songs

def plain_switches(binary):
    """The switch for the plain script where the program has one (the
    karaoke display may be its default for MIDI songs), else none."""
    shown = subprocess.run([binary, '--help'], capture_output=True, timeout=30)
    return ('--plain',) if b'--plain' in shown.stdout + shown.stderr else ()


def jobs(binary, fixtures, tmp):
    twinkle = fixtures / 'songs' / 'twinkle.kar'
    plain = plain_switches(binary)
    # Kanji side by side in one line, each with its reading: the line spaced out.
    kanji_line = tmp / 'sakura_xf_kanji_line.mid'
    check_karaoke.xf_variant(fixtures / 'xf' / 'sakura_xf.mid', kanji_line,
                             check_karaoke.kanji_line)
    return [
        Job('twinkle.kar --karaoke', twinkle, ('--karaoke',),
            must_see=tuple((2, '*' * k) for k in range(4, 0, -1))),
        # Its words are Shift_JIS, which the X window reads; its readings
        # stand above their kanji.
        Job('sakura_xf.mid --karaoke', fixtures / 'xf' / 'sakura_xf.mid', ('--karaoke',),
            'cp932', must_see=tuple((2, '●' * k) for k in range(4, 0, -1))
            + ((4, '       そら'), (6, 'み     かぎ'), (12, 'にお   い'))),
        Job('sakura_xf_kanji_line.mid --karaoke', kanji_line, ('--karaoke',), 'cp932',
            must_see=((10, 'かすみ はる ゆうぞら くも'), (11, '  霞    春    夕空    雲か'))),
        Job(f'twinkle.kar {" ".join(plain) or "(plain)"}', twinkle, plain),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--fixtures', required=True, help='the tests/fixtures directory')
    parser.add_argument('--only', help='check only the songs whose name holds this')
    parser.add_argument('--jobs', type=int, default=2, help='songs played at once')
    args = parser.parse_args()
    started = time.monotonic()
    tmp = tempfile.TemporaryDirectory(prefix='lyraskein-x-songs-')
    todo = [job for job in jobs(args.binary, pathlib.Path(args.fixtures), pathlib.Path(tmp.name))
            if not args.only or args.only in job.name]
    failed, font_missing = 0, []
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(run_job, todo, [args.binary] * len(todo)):
            print(f'{result.name}: {result.line} ({result.seconds:.1f} s)', flush=True)
            if result.font_missing:
                font_missing.append(result.faults[0])
                continue
            if result.faults:
                failed += 1
                for message in result.faults:
                    print(f'  {message}', flush=True)
    print(f'{len(todo)} songs, {failed} failed; {time.monotonic() - started:.1f} s in all')
    if font_missing and not failed:
        why = f'player check: {font_missing[0]}'
        if os.environ.get('CI') == 'true':
            print(f'FAILED: {why}; CI must run this check', file=sys.stderr)
            return 1
        print(f'SKIPPED: {why}', file=sys.stderr)
        return tools.SKIP
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
