#!/usr/bin/env python3
"""Draws the karaoke display of a song, as a real terminal shows it halfway
through a line, as an SVG picture (the README's doc/karaoke.svg).

The song is converted as a user converts it (the karaoke display is a song's
default) with --to=utf-8, and played once as the karaoke check plays it, to
find the step a syllable in the middle of the song's second line lights on.
Then the song, cut at that step, is played with the whole script in
TiMidity++'s terminal display inside tmux (80 x 25), and the pane as tmux
holds it (capture-pane -e: each cell's character, colour and attributes) is
drawn cell by cell, on a dark terminal: a hidden cell shows nothing.

usage: karaoke_picture.py --binary LYRASKEIN --song SONG [--output FILE.svg] [--line N]

doc/karaoke.svg is twinkle.kar; doc/karaoke-readings.svg the XF fixture,
its third line halfway sung (--line 3), readings above the kanji.
"""
import argparse
import pathlib
import sys
import tempfile
from xml.sax.saxutils import escape

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.NAMES['tmux'] = 'tmux (Debian: tmux)'
tools.require(['mido', 'pyte'], programs=('timidity', 'tmux'))

import mido  # noqa: E402

import check_karaoke  # noqa: E402
import check_screen  # noqa: E402
import check_terminal  # noqa: E402
import playback  # noqa: E402

CELL_WIDTH, CELL_HEIGHT, FONT_SIZE, MARGIN = 9.6, 20, 16, 12
BACKGROUND = '#1d1f21'
# A usual dark terminal's palette.
PALETTE = {'default': '#d8d8d8', 'black': '#555555', 'red': '#ff5f5f', 'green': '#87d75f',
           'brown': '#ffd75f', 'blue': '#5f87ff', 'magenta': '#d75fd7', 'cyan': '#5fd7d7',
           'white': '#ffffff'}


def played_screens(binary, song_path, switches):
    midi = mido.MidiFile(str(song_path))
    clock = check_karaoke.Clock(midi, True)
    labels = [f'step {k}' for k in range(len(clock.ticks))]
    with tempfile.TemporaryDirectory(prefix='lyraskein-picture-') as tmp:
        workdir = pathlib.Path(tmp)
        script = playback.convert(binary, song_path, workdir, ('--to=utf-8',) + switches)
        output = check_karaoke.play(check_karaoke.planted(midi, list(zip(clock.ticks, labels)),
                                                          True), script, workdir, 'played')
    encoding = check_screen.script_encoding(script)
    shots = check_karaoke.screens(output, labels, encoding)
    if b'XFKM' in song_path.read_bytes():
        # An XF file's words lie in a chunk of their own, with their readings.
        words = []
        check_karaoke.xf_readings(song_path, words=words)
    else:
        words = check_karaoke.midi_syllables(midi, encoding)
    syllables = [check_karaoke.Syllable(number, tick, text, clock.step_of(tick))
                 for number, (tick, text) in enumerate(words)]
    check_karaoke.check_lighting(shots, syllables, clock, check_karaoke.DEFAULT_COLORS,
                                 check_karaoke.Faults())
    return shots, syllables, clock


def through_step(script, step):
    """The script's lines up to the end of the given step (from 0): a line
    without ';' ends a step. The player, once the song it plays ends, runs
    the rest of a script at once."""
    lines, ended = script.split(b'\r\n'), -1
    for number, line in enumerate(lines):
        if not line.endswith(b';'):
            ended += 1
            if ended == step + 1:
                return b'\r\n'.join(lines[:number + 1]) + b'\r\n'
    return script


def pane_at(binary, song_path, step, tick):
    """The pane, as [[(character, look)]] per row, once the song and its
    script, each cut after the step (on tick), have played in a tmux pane."""
    midi = mido.MidiFile(str(song_path))
    with tempfile.TemporaryDirectory(prefix='lyraskein-picture-') as tmp:
        workdir = pathlib.Path(tmp)
        script = playback.convert(binary, song_path, workdir, ('--to=utf-8',))
        (workdir / 'song.wrd').write_bytes(through_step(script, step))
        check_terminal.cut_at(midi, tick + midi.ticks_per_beat).save(str(workdir / 'song.mid'))
        lines = check_terminal.play_in_tmux(workdir, colors=True)
    return [[check_terminal.seen_in_pane(cell) for cell in row]
            for row in check_terminal.pane_cells(lines)]


def middle_of_a_line(syllables, line_number=2):
    """The step the middle syllable of the song's second line (or another)
    lights on: the lines before sung, the second half waiting, the next
    block waiting."""
    lines = []
    for syllable in syllables:
        if syllable.lit is None or not syllable.cells:
            continue
        row = syllable.cells[0][0]
        if lines and lines[-1][0] == row:
            lines[-1][1].append(syllable)
        else:
            lines.append((row, [syllable]))
    line = lines[min(line_number - 1, len(lines) - 1)][1]
    return line[len(line) // 2].lit


def svg(rows):
    width = 2 * MARGIN + check_karaoke.COLUMNS * CELL_WIDTH
    height = 2 * MARGIN + check_karaoke.LINES * CELL_HEIGHT
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:g}" height="{height:g}" '
           f'viewBox="0 0 {width:g} {height:g}">',
           f'<rect width="100%" height="100%" rx="6" fill="{BACKGROUND}"/>',
           f'<g font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" '
           f'font-size="{FONT_SIZE}" xml:space="preserve">']
    for y, row in enumerate(rows):
        chars, colors = [char for char, _ in row], [look for _, look in row]
        x = 0
        while x < check_karaoke.COLUMNS:
            if chars[x] in (' ', ''):
                x += 1
                continue
            color, text, places = colors[x], '', []
            while x < check_karaoke.COLUMNS and colors[x] == color and chars[x] != ' ':
                if chars[x]:
                    text += chars[x]
                    places.append(f'{MARGIN + x * CELL_WIDTH:g}')
                x += 1
            baseline = MARGIN + y * CELL_HEIGHT + FONT_SIZE - 1
            out.append(f'<text x="{" ".join(places)}" y="{baseline:g}" '
                       f'fill="{PALETTE.get(color, PALETTE["default"])}">{escape(text)}</text>')
    out += ['</g>', '</svg>']
    return '\n'.join(out) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--song', required=True, help='a MIDI or karaoke file')
    parser.add_argument('--output', default='karaoke.svg')
    parser.add_argument('--line', type=int, default=2, help='the line shown halfway sung')
    args = parser.parse_args()
    _, syllables, clock = played_screens(args.binary, pathlib.Path(args.song), ())
    step = middle_of_a_line(syllables, args.line)
    rows = pane_at(args.binary, pathlib.Path(args.song), step, clock.ticks[step])
    pathlib.Path(args.output).write_text(svg(rows), encoding='utf-8')
    print(f'{args.output}: the tmux pane at {clock.where(step)}')
    for y, row in enumerate(rows):
        text = ''.join(char for char, _ in row).rstrip()
        if text:
            print(f'  {y + 1:2} | {text}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
