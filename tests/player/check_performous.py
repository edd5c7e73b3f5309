#!/usr/bin/env python3
"""A singing game reads the UltraStar songs Lyraskein writes: Performous
(Debian's performous), under Xvfb, lists every song folder with its title
and artist.

Every bundled song with words, the XF fixture and the song of tempo changes
check_lyrics.py makes are converted with `lyraskein --all DIR
--format=ultrastar` into song folders. Performous is started on that folder
(a folder given on its command line is a songs folder) with --songlist,
which makes it write the list of the songs it loaded (songlist.xml, each
song's artist and title); once the list is there, Performous is stopped.
The list must hold one song for each folder, with the #TITLE and #ARTIST
of its file, and Performous's log no parse error of any.

Performous draws with OpenGL, which Xvfb renders on the processor: it is
held to two processors and stopped as soon as its list is written (some
5 s), never left to draw its menu for long.

usage: check_performous.py --binary LYRASKEIN --songs DIR --xf DIR

Exit status: 0 every song listed as above, 1 a fault (or a tool is missing
under CI=true), 77 skipped because Performous, Xvfb or mido is missing.
"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

PERFORMOUS = shutil.which('performous') or '/usr/games/performous'
tools.NAMES['performous'] = 'Performous (Debian: performous)'
tools.NAMES['xvfb-run'] = 'Xvfb (Debian: xvfb)'
tools.require(['mido'], programs=('xvfb-run', 'ffmpeg') + (() if os.path.exists(PERFORMOUS) else ('performous',)))

from check_lyrics import has_words, tempo_song  # noqa: E402

WAIT = 60  # seconds Performous may take to list the songs, at most


def header(txt):
    values = {}
    for line in txt.read_text(encoding='utf-8').split('\n'):
        if line.startswith('#') and ':' in line:
            key, value = line[1:].split(':', 1)
            values[key] = value
    return values


def performous_list(songs, workdir):
    """(songlist.xml's text or None, Performous's log)."""
    home = workdir / 'home'
    listed = workdir / 'list'
    home.mkdir()
    listed.mkdir()
    environment = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / '.config'),
                       XDG_CACHE_HOME=str(home / '.cache'), XDG_DATA_HOME=str(home / '.local/share'))
    log = workdir / 'performous.log'
    command = ['xvfb-run', '-a', '-s', '-screen 0 640x480x24',
               'timeout', '--foreground', str(WAIT), 'taskset', '-c', '0,1', PERFORMOUS,
               '--songlist', str(listed), str(songs)]
    with open(log, 'wb') as out:
        game = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=environment,
                                start_new_session=True)
        target = listed / 'songlist.xml'
        deadline = time.monotonic() + WAIT + 5
        text = None
        while time.monotonic() < deadline and game.poll() is None:
            if target.exists():
                text = target.read_text(encoding='utf-8', errors='replace')
                if text.rstrip().endswith('</songlist>'):
                    break
            time.sleep(0.2)
        # The whole session: xvfb-run, its server, timeout and the game (which
        # --foreground keeps in it). The game takes its time over SIGTERM,
        # and xvfb-run does not wait for it: a second later, SIGKILL.
        for stop in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(game.pid, stop)
            except ProcessLookupError:
                break
            time.sleep(1)
        game.wait()
    if target.exists():
        text = target.read_text(encoding='utf-8', errors='replace')
    return text, log.read_text(errors='replace')


def main():
    args = tools.song_arguments(__doc__)
    started = time.monotonic()
    faults = []
    with tempfile.TemporaryDirectory(prefix='lyraskein-performous-') as tmp:
        workdir = pathlib.Path(tmp)
        songs = workdir / 'songs'
        songs.mkdir()
        sources = [p for p in pathlib.Path(args.songs).iterdir() if p.suffix.lower() in ('.mid', '.kar')]
        sources += list(pathlib.Path(args.xf).glob('*.mid'))
        for source in sources:
            if has_words(source):
                shutil.copy(source, songs / source.name)
        tempo_song(songs)
        run = subprocess.run([args.binary, '--all', str(songs), '--format=ultrastar'],
                             capture_output=True, timeout=120)
        if run.returncode != 0:
            print(f'FAILED: lyraskein --all: status {run.returncode}: {run.stderr.decode(errors="replace")}')
            return 1
        for song in list(songs.iterdir()):
            if song.is_file():
                song.unlink()  # the folders alone, as a game's songs folder holds them
        expected = {}
        for folder in sorted(songs.iterdir()):
            values = header(folder / (folder.name + '.txt'))
            expected[str(folder / (folder.name + '.txt'))] = (values.get('TITLE'), values.get('ARTIST'))
        text, log = performous_list(songs, workdir)
        if text is None:
            print('FAILED: Performous wrote no song list; its log:')
            print(log[-3000:])
            return 1
        listed = {}
        for song in ElementTree.fromstring(text).findall('song'):
            path = song.findtext('collate/title', '').split('__')[-1]
            listed[path] = (song.findtext('title'), song.findtext('artist'))
        for path, (title, artist) in expected.items():
            print(f'{pathlib.Path(path).parent.name}: "{title}" by "{artist}"', end='')
            if path not in listed:
                faults.append(f'{path}: not listed')
                print(': NOT LISTED')
            elif listed[path] != (title, artist):
                faults.append(f'{path}: listed as {listed[path]}')
                print(f': listed as {listed[path]}')
            else:
                print(': listed')
        if len(listed) != len(expected):
            faults.append(f'{len(listed)} songs listed for {len(expected)} folders')
        for line in log.splitlines():
            if 'songparser/error' in line or 'songparser/warning' in line:
                faults.append(f'Performous: {line.strip()}')
    for fault in faults:
        print(f'  {fault}')
    print(f'{len(expected)} song folders, {len(faults)} faults; {time.monotonic() - started:.1f} s in all')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
