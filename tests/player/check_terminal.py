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
import shutil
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

import check_screen  # noqa: E402
import playback  # noqa: E402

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


def play_in_tmux(workdir):
    """Plays song.mid with song.wrd in a new tmux pane; gives the pane's lines
    once the song has played."""
    home = workdir / 'home'
    home.mkdir()
    (home / '.asoundrc').write_text(playback.ASOUNDRC)
    server, channel = f'lyraskein-{uuid.uuid4().hex[:8]}', 'played'
    player = ' '.join(PLAYER + ['-Wt', 'song.mid'])
    command = (f"{player} 2>/dev/null | grep -a --line-buffered -v -E '{STATUS_LINES}'; "
               f"tmux -L {server} wait-for -S {channel}; sleep 300")
    env = dict(os.environ, HOME=str(home), LANG='C.UTF-8', LC_ALL='C.UTF-8')
    tmux = ['tmux', '-u', '-L', server]
    try:
        subprocess.run(tmux + ['-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25',
                               '-c', str(workdir), command], env=env, check=True, timeout=30)
        subprocess.run(tmux + ['wait-for', channel], env=env, check=True, timeout=120)
        pane = subprocess.run(tmux + ['capture-pane', '-p'], env=env, check=True,
                              capture_output=True, timeout=30).stdout
    finally:
        subprocess.run(tmux + ['kill-server'], env=env, capture_output=True)
    return [line.rstrip() for line in pane.decode('utf-8', errors='replace').split('\n')][:25]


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
        result = subprocess.run([binary, 'source.mid', 'song.wrd'] + switches, cwd=workdir,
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
    except (playback.RunFailed, subprocess.SubprocessError) as failure:
        report.fail('terminal', str(failure))
    return report.finish(started, f'{report.words} lines of words on the panes')


if __name__ == '__main__':
    sys.exit(main())
