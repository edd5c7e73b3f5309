#!/usr/bin/env python3
"""Plays converted scripts in TiMidity++ on a real UTF-8 terminal (a tmux pane
of 80 x 25) and checks that the words read right there.

For each song, the script is converted (with --to=utf-8 where the words come
in another set), checked to be valid UTF-8, and played with the terminal
display (-Wt) in a tmux pane under a UTF-8 locale. The player's status lines
are kept out of the pane, so that once the song has played the pane holds the
script's last screen. That screen is built from the script alone, as
check_screen.py builds it, and every line of the pane must be its line; the
words named for the song must be on it whole, with no gap after a letter
with diacritics and no replacement sign.

A song is cut after a given word, so that its last screen holds the words
that show the character set.

usage: check_terminal.py --binary LYRASKEIN --fixtures DIR

Exit status: 0 every pane as the script says, 1 one differs (or a tool is
missing under CI=true), 77 skipped because TiMidity++, tmux, mido or pyte is
missing.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.NAMES['tmux'] = 'tmux (Debian: tmux)'
tools.require(['mido', 'pyte'], programs=('timidity', 'tmux'))

import mido  # noqa: E402

import pyte  # noqa: E402

import check_karaoke as check_karaoke_module  # noqa: E402
import check_screen  # noqa: E402
import playback  # noqa: E402
import terminal  # noqa: E402

# (name, song, switches, the word the song is cut after, words that must show whole)
SONGS = [
    ('Negra Sombra, Latin-1 words into UTF-8', 'encodings/negra_sombra_latin1.kar',
     ['--to=utf-8'], b'mo', ['ó pé dos meus cabezales', 'tornas facéndome mofa']),
    ('Sakura, Shift_JIS words into UTF-8', 'encodings/sakura_sjis.mid', ['--to=utf-8'], None,
     ['やよいの空は', '見わたす限り', 'いざや']),
    ('Ständchen, UTF-8 words as they are', 'songs/Schubert_Standchen.mid', [], b'ters',
     ['Des Verräters']),
]

# As the other checks play, but without the tracing interface, whose clock a
# terminal would show among the words.
PLAYER = ['-id' if arg == '-idt' else arg
          for arg in playback.TIMIDITY if arg != '--trace-text-meta']
STATUS_LINES = 'MIDI events are ignored|Playing time: |Notes cut: |Notes lost totally: '


def cut_after(midi, word):
    """midi with every track ended one beat after the first text event
    holding word; the song as it is for None."""
    if word is None:
        return midi
    end = None
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if (message.is_meta and message.type in ('text', 'lyrics')
                    and word in message.text.encode('latin-1') and end is None):
                end = tick + midi.ticks_per_beat
    if end is None:
        raise playback.RunFailed(f'no text event holds {word!r}')
    return cut_at(midi, end)


def cut_at(midi, end):
    """midi with every track ended at tick end."""
    cut = mido.MidiFile(ticks_per_beat=midi.ticks_per_beat, type=midi.type)
    for track in midi.tracks:
        kept, tick = mido.MidiTrack(), 0
        for message in track:
            tick += message.time
            if tick > end or (message.is_meta and message.type == 'end_of_track'):
                break
            kept.append(message)
        kept.append(mido.MetaMessage('end_of_track', time=0))
        cut.tracks.append(kept)
    return cut


def play_in_tmux(workdir, colors=False):
    """Plays song.mid with song.wrd in a new tmux pane; gives the pane's lines
    once the song has played, with their colours and attributes (SGR) where
    colors is true. The player's own output is kept in workdir/played."""
    home = workdir / 'home'
    home.mkdir()
    (home / '.asoundrc').write_text(playback.ASOUNDRC)
    server, channel = f'lyraskein-{uuid.uuid4().hex[:8]}', 'played'
    player = ' '.join(PLAYER + ['-Wt', 'song.mid'])
    # The status lines are taken out of the pane; in a karaoke script the
    # last step's texts come before them on their line, and stay.
    keep = (f"sed -u -E 's/({STATUS_LINES}).*//'" if colors else
            f"grep -a --line-buffered -v -E '{STATUS_LINES}'")
    command = (f"{player} 2>/dev/null | tee played | {keep}; "
               f"tmux -L {server} wait-for -S {channel}; sleep 300")
    env = dict(os.environ, HOME=str(home), LANG='C.UTF-8', LC_ALL='C.UTF-8')
    tmux = ['tmux', '-u', '-L', server]
    try:
        subprocess.run(tmux + ['-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25',
                               '-c', str(workdir), command], env=env, check=True, timeout=30)
        subprocess.run(tmux + ['wait-for', channel], env=env, check=True, timeout=120)
        pane = subprocess.run(tmux + ['capture-pane', '-p'] + (['-e'] if colors else []),
                              env=env, check=True, capture_output=True, timeout=30).stdout
    finally:
        subprocess.run(tmux + ['kill-server'], env=env, capture_output=True)
    lines = pane.decode('utf-8', errors='replace').split('\n')[:25]
    return lines if colors else [line.rstrip() for line in lines]


def last_screen(script):
    model = check_screen.ScriptScreen('utf-8')
    for step in check_screen.script_steps(script):
        model.run(step)
    return check_screen.lines_of(model.screen)


def check(name, song_path, switches, cut_word, words, binary, report):
    with tempfile.TemporaryDirectory(prefix='lyraskein-terminal-') as tmp:
        workdir = pathlib.Path(tmp)
        midi = cut_after(mido.MidiFile(str(song_path)), cut_word)
        midi.save(str(workdir / 'source.mid'))
        # The player's interface prints a song's own words where the cursor
        # is; the words the terminal shows must be the script's alone.
        playback.with_markers(midi, []).save(str(workdir / 'song.mid'))
        # The words beat by beat: a song's plain script.
        result = subprocess.run([binary, 'source.mid', 'song.wrd', '--plain'] + switches,
                                cwd=workdir,
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            report.fail(name, f'the conversion ended with {result.returncode}: {result.stderr!r}')
            return
        script = (workdir / 'song.wrd').read_bytes()
        try:
            script.decode('utf-8')
        except UnicodeDecodeError as error:
            report.fail(name, f'the script is not UTF-8: {error}')
            return
        started = time.monotonic()
        pane = play_in_tmux(workdir)
        report.play_seconds.append(time.monotonic() - started)
    expected = last_screen(script)
    for number, (got, want) in enumerate(zip(pane, expected), start=1):
        if got != want:
            report.fail(name, f'pane line {number} is {got!r}, the script says {want!r}')
    shown = '\n'.join(pane)
    for word in words:
        if word not in shown:
            report.fail(name, f'{word!r} is not on the pane')
    if '\ufffd' in shown:
        report.fail(name, 'the pane shows a replacement sign')
    report.songs += 1
    report.words += sum(1 for line in pane if line)
    print(f'{name}: {sum(1 for line in pane if line)} lines on the pane, '
          f'played in {report.play_seconds[-1]:.2f} s, {report.verdict(name)}')
    for line in pane:
        if line:
            print(f'  | {line}')


# ---------------------------------------------------------------- the karaoke display

# (name, song, switches, the quarter notes the song is cut after, the sung
# colour[, a count-in: the script cut after its line of marks (it ends
# before its syllable, so no cut of the song shows it), the row they stand
# on and the marks])
KARAOKE_SONGS = [
    ('twinkle.kar, karaoke display', 'songs/twinkle.kar', ['--karaoke'], 38, 31),
    # "are./ " is sung on the 101st quarter note: its line mark never shows.
    ('twinkle.kar, a line mark at a syllable\'s end', 'songs/twinkle.kar', [], 102, 31),
    ('Negra Sombra, karaoke display in UTF-8 and colours of its own',
     'encodings/negra_sombra_latin1.kar', ['--karaoke', '--to=utf-8', '--colors=0,34'], 75, 34),
    ('Sakura XF file mid-verse, readings above the kanji', 'xf/sakura_xf.mid', ['--to=utf-8'],
     24, 31),
    ('twinkle.kar, two beats before its first words', 'songs/twinkle.kar', ['--karaoke'], 10, 31,
     (2, '**')),
    ('Sakura XF file, three beats before its first words', 'xf/sakura_xf.mid', ['--to=utf-8'],
     10, 31, (2, '●●●')),
]
# Where the cursor waits: the player prints the song's own words there, hidden.
PARK = b'@LOCATE(17;1);\r\n@COLOR(8);\r\n\r\n'


def cut_after_count_in(script, marks):
    """The script up to its line of marks, the cursor parked after it."""
    line = b'\r\n' + marks.encode('utf-8') + b';\r\n'
    at = script.find(line)
    if at < 0:
        raise playback.RunFailed(f'the script has no count-in of {marks!r}')
    return script[:at + len(line)] + PARK
SGR = re.compile(r'\x1b\[([0-9;]*)m')
OTHER_ESCAPE = re.compile(r'\x1b(?:\[[0-9;?]*[A-Za-ln-z]|[()][0-9A-Za-z]|[78])')
# What tmux says of a cell, as SGR codes: the flag each sets, and the codes ending it.
FLAGS_ON = {1: 'bold', 2: 'dim', 4: 'underscore', 5: 'blink', 7: 'reverse', 8: 'conceal'}
FLAGS_OFF = {22: ('bold', 'dim'), 24: ('underscore',), 25: ('blink',), 27: ('reverse',),
             28: ('conceal',)}


def pane_cells(lines):
    """The pane as tmux holds it (capture-pane -e): per row, 80 cells of
    (character, colour number or None for the default, set of attributes).
    A double-width character's second cell holds ''."""
    rows, fg, flags = [], None, set()
    for line in lines:
        row = []
        for at, piece in enumerate(SGR.split(OTHER_ESCAPE.sub('', line))):
            if at % 2 == 0:
                for char in piece:
                    row.append((char, fg, frozenset(flags)))
                    if pyte.screens.wcwidth(char) == 2:
                        row.append(('', fg, frozenset(flags)))
                continue
            for code in [int(n) for n in piece.split(';') if n] or [0]:
                if code == 0:
                    fg, flags = None, set()
                elif 30 <= code <= 37:
                    fg = code
                elif code == 39:
                    fg = None
                elif code in FLAGS_ON:
                    flags.add(FLAGS_ON[code])
                elif code in FLAGS_OFF:
                    flags.difference_update(FLAGS_OFF[code])
        rows.append((row + [(' ', None, frozenset())] * check_screen.COLUMNS)[:check_screen.COLUMNS])
    return rows


def seen_in_pane(cell):
    """(character, look) of a pane cell as terminal.seen reads an emulator's."""
    char, fg, flags = cell
    if 'conceal' in flags or char == ' ':
        return (' ' if 'conceal' in flags else char), 'default'
    color = terminal.color_name(fg or 0)
    return char, '+'.join([color] + sorted(flags))


def lights(script, encoding):
    """[(row, column, text, colour)] of the texts the script draws again in
    another colour (the karaoke wipe), in order; the rows from 1."""
    found, place, color, text = [], None, None, None
    for line in script.split(b'\r\n'):
        command = check_screen.COMMAND.fullmatch(line.rstrip(b';'))
        if command:
            numbers = [int(n) for n in re.split(rb'[;,]', command.group(2)) if n.strip()]
            name = command.group(1)
            if name == b'LOCATE':
                place, text = tuple(numbers), None
            elif name == b'COLOR':
                color = numbers[0]
            elif name == b'TCLS':
                left, top, right, bottom = numbers[:4]
                found = [light for light in found if not top <= light[0] <= bottom]
            continue
        if place is None or not line:
            continue
        piece = line[:-1] if line.endswith(b';') else line
        if text is None:
            text = [place[0], place[1], b'', color]
            found.append(text)
        text[2] += piece
    return [(row, column, value.decode(encoding).rstrip(), color)
            for row, column, value, color in found]


def check_karaoke(name, song_path, switches, quarters, sung, binary, report, count_in=None):
    """The song cut after a number of quarter notes, its karaoke script
    played with the song's own words (which the player prints at the
    cursor, hidden): the pane shows the last syllables lit in the sung
    colour and no other attribute, hides no word, and reads cell for cell
    as the emulator of the other checks reads the same output."""
    midi = mido.MidiFile(str(song_path))
    with tempfile.TemporaryDirectory(prefix='lyraskein-terminal-') as tmp:
        workdir = pathlib.Path(tmp)
        cut_at(midi, quarters * midi.ticks_per_beat).save(str(workdir / 'song.mid'))
        if b'XFKM' in song_path.read_bytes():
            # mido keeps no XF chunk: the song's words, up to the cut, go back in.
            check_karaoke_module.xf_variant(song_path, workdir / 'song.mid', lambda _, text: text,
                                            head=(workdir / 'song.mid').read_bytes(),
                                            end=quarters * midi.ticks_per_beat)
        result = subprocess.run([binary, 'song.mid', 'song.wrd'] + switches, cwd=workdir,
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            report.fail(name, f'the conversion ended with {result.returncode}: {result.stderr!r}')
            return
        script = (workdir / 'song.wrd').read_bytes()
        if count_in:
            # The whole song's count-in, played with its start.
            result = subprocess.run([binary, str(song_path), 'song.wrd'] + switches, cwd=workdir,
                                    capture_output=True, timeout=60)
            script = cut_after_count_in((workdir / 'song.wrd').read_bytes(), count_in[1])
            (workdir / 'song.wrd').write_bytes(script)
        started = time.monotonic()
        pane = pane_cells(play_in_tmux(workdir, colors=True))
        report.play_seconds.append(time.monotonic() - started)
        played = (workdir / 'played').read_bytes()
    emulated = check_screen.PlayerScreen('utf-8')
    emulated.feed(played)
    want = terminal.color_name(sung)
    lit = [light for light in lights(script, 'utf-8') if light[3] == sung]
    shown = 0
    for row, column, text, _ in lit[-6:]:
        cells = pane[row - 1][column - 1:column - 1 + check_screen.text_width(text)]
        got = ''.join(seen_in_pane(cell)[0] for cell in cells)
        looks = {seen_in_pane(cell)[1] for cell in cells if cell[0] not in (' ', '')}
        if got.rstrip() != text or looks != {want}:
            report.fail(name, f'{text!r}, sung, shows at row {row} column {column} as {got!r} '
                              f'in {sorted(looks)}, not in {want} alone')
        if got.rstrip().endswith(('/', '\\')):
            report.fail(name, f'{got!r} at row {row} column {column} shows a line mark')
        shown += 1
    if not lit and not count_in:
        report.fail(name, 'the script lights nothing')
    if count_in:
        row, marks = count_in
        got = ''.join(seen_in_pane(cell)[0] for cell in pane[row - 1]).rstrip()
        if got != marks:
            report.fail(name, f'row {row} shows {got!r}, not the count-in {marks!r}')
    for y, row in enumerate(pane):
        words_here = any(char not in (' ', '') and 'conceal' not in flags for char, _, flags in row)
        hidden = ''.join(char for char, _, flags in row if 'conceal' in flags).strip()
        if words_here and hidden:
            report.fail(name, f'row {y + 1} holds hidden text {hidden!r} beside its words')
    for y in range(check_screen.LINES):
        for x in range(check_screen.COLUMNS):
            tmux_cell = seen_in_pane(pane[y][x])
            model_cell = terminal.seen(emulated.screen.buffer[y][x])
            if tmux_cell != model_cell:
                report.fail(name, f'row {y + 1} column {x + 1}: tmux shows {tmux_cell}, the '
                                  f'emulator {model_cell}')
                break
    report.songs += 1
    report.words += shown
    print(f'{name}: the last {shown} sung syllables read in the pane, played in '
          f'{report.play_seconds[-1]:.2f} s, {report.verdict(name)}')
    for y, row in enumerate(pane):
        text = ''.join(seen_in_pane(cell)[0] for cell in row).rstrip()
        if text:
            lit_text = ''.join(char if seen_in_pane(cell)[1] == want else ' '
                               for cell, (char, _, _) in zip(row, row)).rstrip()
            print(f'  {y + 1:2} | {text}')
            if lit_text.strip():
                print(f'     * {lit_text}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--fixtures', required=True, help='the folder of songs/ and encodings/')
    args = parser.parse_args()
    report = playback.Report()
    started = time.monotonic()
    try:
        for name, song, switches, cut_word, words in SONGS:
            check(name, pathlib.Path(args.fixtures) / song, switches, cut_word, words,
                  os.path.abspath(args.binary), report)
        for name, song, switches, quarters, sung, *count_in in KARAOKE_SONGS:
            check_karaoke(name, pathlib.Path(args.fixtures) / song, switches, quarters, sung,
                          os.path.abspath(args.binary), report, *count_in)
    except (playback.RunFailed, subprocess.SubprocessError) as failure:
        report.fail('terminal', str(failure))
    return report.finish(started, f'{report.words} lines of words on the panes')


if __name__ == '__main__':
    sys.exit(main())
