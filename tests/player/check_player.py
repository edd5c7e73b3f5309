#!/usr/bin/env python3
"""Plays converted scripts in TiMidity++ and checks that every word appears on
its beat.

For each song the event list is converted with the real lyraskein binary, and
a copy of the MIDI file is made with its own words removed and a text marker
such as <<12:3>> (measure 12, beat 3) planted at the start of every beat. The
script is put beside that copy and the copy is played with the dumb WRD
tracer. The tracer prints every text line right after its @LOCATE, so the last
marker printed before a text is the beat the player shows it on.

The player spends one step on the @WMODE line at the top of the script, so a
word placed on a beat shows one beat later. That offset is constant in a song
whose denominator never changes; a denominator change costs one more step of
the old beat, which the check `denominator_change` shows on its own.

usage: check_player.py --binary LYRASKEIN --songs DIR [--check NAME]

Exit status: 0 all words on their beats, 1 a word moved (or a tool is missing
under CI=true), 77 skipped because TiMidity++ or mido is missing.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def require_tools():
    """Makes sure mido and timidity can be had; skips visibly, or fails in CI."""
    missing = []
    try:
        import mido  # noqa: F401 (only to see that it is there)
    except ImportError:
        # python3-mido is a Debian package: it lives with the system interpreter,
        # which need not be the first python3 on PATH.
        system = '/usr/bin/python3'
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)
        missing.append('the Python module mido (Debian: python3-mido)')
    if shutil.which('timidity') is None:
        missing.append('TiMidity++ (Debian: timidity)')
    if missing:
        why = 'player check: ' + ' and '.join(missing) + ' not found'
        if os.environ.get('CI') == 'true':
            print(f'FAILED: {why}; CI must run this check', file=sys.stderr)
            sys.exit(1)
        print(f'SKIPPED: {why}', file=sys.stderr)
        sys.exit(SKIP)


require_tools()

import mido  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import synthetic  # noqa: E402

# Fast enough to play a song in a fraction of a second: the audio goes to a
# null ALSA device at a low rate, mono, one voice; the trace is the same.
# The instruments do not matter, so timidity gets a configuration of its own,
# empty: the system one may name a sound font that is not installed (Debian's
# names fluid-soundfont-gm, only recommended), which would end every play.
TIMIDITY = ['timidity', '-c', 'none.cfg', '-Os', '-idt', '-Wd', '--trace-text-meta',
            '-s', '8000', '--output-mono', '-p', '1']
ASOUNDRC = 'pcm.!default { type null }\n'
# Beats planted past the song's end, so the last words still have beats to
# show on.
TAIL_BARS = 4

LYRIC_MARK = b'\t' + '歌詞'.encode('cp932') + b'\t'
KIND_LYRIC = '歌詞'.encode('cp932')
KIND_TEXT = 'ﾃｷｽﾄ'.encode('cp932')


# ---------------------------------------------------------------- beats

def signatures(midi):
    """(tick, numerator, denominator) of every time signature, later ones
    winning on the same tick; 4/4 from the start when none is at tick 0."""
    found = {0: (4, 4)}
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == 'time_signature':
                found[tick] = (message.numerator, message.denominator)
    return [(tick, n, d) for tick, (n, d) in sorted(found.items())]


def song_end(midi):
    return max(sum(message.time for message in track) for track in midi.tracks)


def beat_grid(midi):
    """[(tick, measure, beat, beat_ticks)] of every beat, as a sequencer counts
    them: a beat is 4/denominator quarter notes, and a time signature starts a
    new measure even when it cuts the previous one short."""
    sigs = signatures(midi)
    tpq = midi.ticks_per_beat
    end = song_end(midi)
    grid = []
    measure, tick, index = 1, 0, 0
    bars_after_end = None
    while bars_after_end is None or bars_after_end < TAIL_BARS:
        while index + 1 < len(sigs) and sigs[index + 1][0] <= tick:
            index += 1
        _, numerator, denominator = sigs[index]
        step = tpq * 4 // denominator
        cut = sigs[index + 1][0] if index + 1 < len(sigs) else None
        bar_end = tick + numerator * step
        if cut is not None and cut < bar_end:
            bar_end = cut
        for beat in range(1, numerator + 1):
            start = tick + (beat - 1) * step
            if start >= bar_end:
                break
            grid.append((start, measure, beat, step))
        if bar_end > end and bars_after_end is None:
            bars_after_end = 0
        if bars_after_end is not None:
            bars_after_end += 1
        measure, tick = measure + 1, bar_end
    return grid


# ---------------------------------------------------------------- MIDI copy

WORD_EVENTS = {'lyrics', 'text', 'marker', 'cue_marker'}


def with_markers(midi, markers):
    """A copy of midi without its own words, with a text event at every
    (tick, label) of markers."""
    copy = mido.MidiFile(type=1, ticks_per_beat=midi.ticks_per_beat)
    for track in midi.tracks:
        kept = mido.MidiTrack()
        carried = 0
        for message in track:
            if message.type in WORD_EVENTS:
                carried += message.time
                continue
            kept.append(message.copy(time=message.time + carried))
            carried = 0
        copy.tracks.append(kept)
    planted = mido.MidiTrack()
    last = 0
    for tick, label in markers:
        planted.append(mido.MetaMessage('text', text=label, time=tick - last))
        last = tick
    copy.tracks.append(planted)
    return copy


# ---------------------------------------------------------------- words

def fields(line):
    parts = line.split(b'\t')
    return parts + [b''] * (7 - len(parts))


def shown_value(value):
    """The value as the converter keeps it: commands and long values vanish."""
    if value[:1] in (b'@', b'^') or len(value) >= 30:
        return b''
    return value


def expected_words(event_list):
    """{(measure, beat): text} from the event list, joined per beat in list
    order; only non-empty texts."""
    lines = re.split(rb'\r\n|\r|\n', event_list.split(b'\x1a')[0])
    lyric_mode = any(LYRIC_MARK in line for line in lines)
    kind = KIND_LYRIC if lyric_mode else KIND_TEXT
    words = {}
    for line in lines:
        parts = fields(line)
        if parts[4] != kind:
            continue
        position = parts[3]
        key = (int(position[0:5]), int(position[6:8]))
        words[key] = words.get(key, b'') + shown_value(parts[6])
    return {key: text for key, text in words.items() if text}


def ends_in_latin_letter(text):
    """Reads text as Shift_JIS, so the trail byte of a double-byte character
    is never taken for a letter."""
    last, i = None, 0
    while i < len(text):
        last = text[i:i + 1]
        lead = 0x81 <= text[i] <= 0x9F or 0xE0 <= text[i] <= 0xFC
        if lead:
            last = text[i:i + 2]
        i += len(last)
    return last is not None and len(last) == 1 and last.isalpha() and last.isascii()


def same_word(expected, shown):
    """The script may end a line with '-' at a break inside a Latin word, and
    writes a blank after a text ending in ';'."""
    if shown == expected:
        return True
    if shown == expected + b'-' and ends_in_latin_letter(expected):
        return True
    return expected.endswith(b';') and shown == expected + b' '


# ---------------------------------------------------------------- playing

CLOCK = re.compile(rb'\r *\d+:\d\d')
TRACE = re.compile(rb'<<([^>]*)>>|@LOCATE\(\d+,\d+\)\n([^\n]*)\n')


def shown_texts(trace):
    """[(marker, text)] for every non-empty text line the player showed, with
    the label of the last marker before it."""
    trace = CLOCK.sub(b'', trace)
    marker, shown = None, []
    for match in TRACE.finditer(trace):
        if match.group(1) is not None:
            marker = match.group(1).decode()
        elif match.group(2):
            shown.append((marker, match.group(2)))
    return shown


class RunFailed(Exception):
    """The converter or the player did not end normally."""


def ended(program, result):
    if result.returncode == 0:
        return
    how = (f'was killed by signal {-result.returncode}' if result.returncode < 0
           else f'ended with status {result.returncode}')
    said = (result.stdout + result.stderr).decode(errors='replace').strip()
    raise RunFailed(f'{program} {how}' + (f': {said[-2000:]}' if said else ''))


def play(midi, script, workdir):
    """Plays midi with script as NAME.wrd beside it; gives the tracer's output."""
    home = workdir / 'home'
    home.mkdir(exist_ok=True)
    (home / '.asoundrc').write_text(ASOUNDRC)
    (workdir / 'none.cfg').write_text('')
    midi.save(str(workdir / 'song.mid'))
    (workdir / 'song.wrd').write_bytes(script)
    env = dict(os.environ, HOME=str(home))
    result = subprocess.run(TIMIDITY + ['song.mid'], cwd=workdir, env=env,
                            capture_output=True, timeout=120)
    ended('timidity', result)
    return result.stdout


def convert(binary, event_list_path, workdir):
    script_path = workdir / 'converted.wrd'
    result = subprocess.run([binary, str(event_list_path), str(script_path)],
                            capture_output=True, timeout=60)
    ended('lyraskein', result)
    return script_path.read_bytes()


# ---------------------------------------------------------------- checks

# Failures printed per song; the rest are counted.
SHOWN_FAILURES = 12


class Report:
    def __init__(self):
        self.failures = {}
        self.words = 0
        self.songs = 0
        self.convert_seconds = []
        self.play_seconds = []

    def fail(self, song, message):
        self.failures.setdefault(song, []).append(message)

    def print_failures(self):
        for song, messages in self.failures.items():
            print(f'FAILED {song}:', file=sys.stderr)
            for message in messages[:SHOWN_FAILURES]:
                print(f'  {message}', file=sys.stderr)
            if len(messages) > SHOWN_FAILURES:
                print(f'  ... and {len(messages) - SHOWN_FAILURES} more', file=sys.stderr)


def show(text):
    """The bytes as they are, and their Shift_JIS reading when not ASCII."""
    if text.isascii():
        return repr(text.decode('ascii'))
    return f"{text!r} ({text.decode('cp932', errors='replace')})"


def compare(name, expected, shown, order, report):
    """expected: [(text, placed, due)] with marker labels; shown: [(marker,
    text)] from the trace; order: {label: index} to find the nearest beat a
    moved word was shown on."""
    by_marker = {}
    for marker, seen in shown:
        by_marker.setdefault(marker, []).append(seen)
    on_beat = [len(by_marker.get(due, [])) == 1 and same_word(text, by_marker[due][0])
               for text, _, due in expected]
    # Every shown text left over belongs to a word that moved, or to none.
    matched = {due for ok, (_, _, due) in zip(on_beat, expected) if ok}
    due_markers = {due for _, _, due in expected}
    left = [(marker, seen) for marker, seen in shown if marker not in matched]
    for ok, (text, placed, due) in zip(on_beat, expected):
        if ok:
            continue
        places = [entry for entry in left if same_word(text, entry[1])]
        moved = min(places, key=lambda entry: abs(order.get(entry[0], -1) - order[due]),
                    default=None)
        if moved is not None:
            left.remove(moved)
        seen = by_marker.get(due, [])
        instead = f'; {due} showed {", ".join(show(t) for t in seen)}' if seen else ''
        report.fail(name, f'word {show(text)} placed on {placed}: expected on {due}, '
                          f'shown on {moved[0] if moved else "no beat"}{instead}')
    # Texts on a due beat were named with the word due there.
    for marker, seen in left:
        if marker not in due_markers:
            report.fail(name, f'{show(seen)} shown on {marker}, where no word is due')
    report.songs += 1
    report.words += len(expected)


def convert_and_play(binary, midi, markers, event_list_path, report):
    with tempfile.TemporaryDirectory(prefix='lyraskein-player-') as tmp:
        workdir = pathlib.Path(tmp)
        started = time.monotonic()
        script = convert(binary, event_list_path, workdir)
        converted = time.monotonic()
        trace = play(with_markers(midi, markers), script, workdir)
        report.convert_seconds.append(converted - started)
        report.play_seconds.append(time.monotonic() - converted)
    return script, shown_texts(trace)


def check_song(name, midi_path, event_list_path, binary, report, script_check=None):
    """Converts, plays and checks one song: every word on its beat plus one."""
    midi = mido.MidiFile(str(midi_path))
    grid = beat_grid(midi)
    if len({step for *_, step in grid}) > 1:
        # Each change costs a step of the old beat: see check_denominator_change.
        report.fail(name, 'its denominator changes, which moves the words in this player; '
                          'such songs have no place in the exact check')
        print(f'{name}: FAILED')
        return
    labels = [f'beat {measure}:{beat}' for _, measure, beat, _ in grid]
    markers = [(tick, f'<<{label}>>') for (tick, *_), label in zip(grid, labels)]
    try:
        script, shown = convert_and_play(binary, midi, markers, event_list_path, report)
    except RunFailed as failure:
        report.fail(name, str(failure))
        print(f'{name}: FAILED')
        return
    if script_check is not None:
        script_check(name, script, report)
    next_beat = dict(zip(labels, labels[1:]))
    expected = []
    for (measure, beat), text in sorted(expected_words(event_list_path.read_bytes()).items()):
        placed = f'beat {measure}:{beat}'
        if placed not in next_beat:
            report.fail(name, f'word {show(text)} at {placed} is on no beat of the MIDI file')
        else:
            expected.append((text, placed, next_beat[placed]))
    compare(name, expected, shown, {label: i for i, label in enumerate(labels)}, report)
    verdict = 'FAILED' if name in report.failures else 'ok'
    print(f'{name}: {len(expected)} words, converted in {report.convert_seconds[-1]:.3f} s, '
          f'played in {report.play_seconds[-1]:.2f} s, {verdict}')


def check_real_songs(songs_dir, binary, report):
    for midi_path in sorted(list(songs_dir.glob('*.mid')) + list(songs_dir.glob('*.kar'))):
        event_list_path = midi_path.with_suffix('.txt')
        if not event_list_path.exists():
            report.fail(midi_path.name, 'no event list beside it')
            continue
        check_song(midi_path.name, midi_path, event_list_path, binary, report)


def check_long_latin_script(name, script, report):
    # The song is there to make lines wrap, break words and scroll; make sure
    # the script still does, or the check would prove less than it says.
    lines = script.split(b'\r\n')
    if b'@SCROLL(1,1,80,5,0);' not in lines:
        report.fail(name, 'the script never scrolls')
    if not any(line.endswith(b'-') and not line.startswith(b'@') for line in lines):
        report.fail(name, 'the script never breaks a word with a hyphen')
    if b'weht; ' not in lines:
        report.fail(name, 'the text ending in ";" is not followed by a blank')


def check_shift_jis_script(name, script, report):
    # ア must end a screen line before a Latin word, where a hyphen would be
    # drawn if its trail byte 41 were taken for a letter.
    katakana_a = '\r\nア\r\n@LOCATE(2;1);\r\n'.encode('cp932')
    if katakana_a not in script:
        report.fail(name, 'the first screen line does not end with a bare ア')


SCRIPT_CHECKS = {'long_latin': check_long_latin_script, 'shift_jis': check_shift_jis_script}


def check_synthetic_songs(binary, report):
    with tempfile.TemporaryDirectory(prefix='lyraskein-songs-') as tmp:
        for make in synthetic.EXACT_SONGS:
            song = make()
            midi_path, event_list_path = synthetic.write(song, pathlib.Path(tmp))
            check_song(song.name, midi_path, event_list_path, binary, report,
                       SCRIPT_CHECKS.get(song.name))


def check_words_on_beat(args, report):
    check_real_songs(pathlib.Path(args.songs), args.binary, report)
    check_synthetic_songs(args.binary, report)


# Markers on every 32nd note, finer than any shift a denominator change makes.
FINE_MARKERS_PER_QUARTER = 8


def lateness(grid):
    """{measure: ticks its words show late}: one beat of the first meter, and
    one beat of the old meter for every denominator change up to and
    including the measure."""
    late = {}
    total, previous = grid[0][3], grid[0][3]
    for _, measure, _, step in grid:
        if measure not in late:
            if step != previous:
                total += previous
            late[measure], previous = total, step
    return late


def check_denominator_change(args, report):
    song = synthetic.denominator_changes()
    with tempfile.TemporaryDirectory(prefix='lyraskein-songs-') as tmp:
        midi_path, event_list_path = synthetic.write(song, pathlib.Path(tmp))
        midi = mido.MidiFile(str(midi_path))
        grid = beat_grid(midi)
        fine = midi.ticks_per_beat // FINE_MARKERS_PER_QUARTER
        ticks = range(0, grid[-1][0] + fine, fine)
        _, shown = convert_and_play(args.binary, midi,
                                    [(tick, f'<<tick {tick}>>') for tick in ticks],
                                    event_list_path, report)
        words = expected_words(event_list_path.read_bytes())
    start = {(measure, beat): tick for tick, measure, beat, _ in grid}
    late = lateness(grid)
    expected = [(text, f'tick {start[key]}', f'tick {start[key] + late[key[0]]}')
                for key, text in sorted(words.items())]
    compare(song.name, expected, shown, {f'tick {tick}': tick for tick in ticks}, report)
    verdict = 'FAILED' if song.name in report.failures else 'ok'
    print(f'{song.name}: {len(expected)} words late by one beat of the first meter plus '
          f'one beat of the old meter per denominator change, {verdict}')


CHECKS = {'words_on_beat': check_words_on_beat, 'denominator_change': check_denominator_change}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--songs', help='directory of NAME.mid or NAME.kar with NAME.txt')
    parser.add_argument('--check', choices=sorted(CHECKS), default='words_on_beat')
    args = parser.parse_args()
    if args.check == 'words_on_beat' and not args.songs:
        parser.error('--songs is needed for words_on_beat')
    report = Report()
    started = time.monotonic()
    try:
        CHECKS[args.check](args, report)
    except RunFailed as failure:
        report.fail(args.check, str(failure))
    plays = report.play_seconds or [0.0]
    print(f'{report.songs} songs, {report.words} words checked; conversion at most '
          f'{max(report.convert_seconds, default=0.0):.3f} s, play {sum(plays) / len(plays):.2f} s '
          f'per song on average and {max(plays):.2f} s at most; '
          f'{time.monotonic() - started:.1f} s in all', flush=True)
    if report.failures:
        report.print_failures()
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
