#!/usr/bin/env python3
"""Reads back the LRC and ASS files Lyraskein writes, as a music player and a
subtitle renderer read them, and holds every syllable to the song itself.

Each song is converted to Enhanced LRC (song.lrc) and to ASS (song.ass). The
syllables and their ticks come from the MIDI file through mido (the track
and kind of event the converter takes, or an XF file's karaoke chunk), and
each tick is put in real time by a tempo map made here from every set-tempo
event of every track. Then:

- the LRC file follows the grammar strictly: its header tags ([ti:] [ar:]
  [length:mm:ss] [by:lyraskein VERSION]), then lines of
  [mm:ss.xx]<mm:ss.xx>text<mm:ss.xx>text...<mm:ss.xx>, each starting at its
  first syllable, every time after the one before it, the end no later than
  the next line's start; it is UTF-8;
- every syllable is there, in order, with its text, and its time is within
  10 ms of the song's (the largest error is printed per song);
- the ASS file's Dialogue lines hold the same syllables: the {\\k} and
  {\\kf} durations summed from each line's start put each at its LRC time
  to the centisecond; each line shows before its first syllable (a second
  ahead at least, unless its row's line before it is still on screen), rows
  take turns, and no more than two lines are on screen at once;
- ffmpeg reads every ASS file without a warning (converting it to SubRip),
  and where its libass filter is there, renders a frame of two of them: the
  line being sung shows in the sung and the waiting colour at once.

The songs: every bundled MIDI or karaoke file (one without a word must be
refused), the XF fixture, a song whose tempo (a ritardando, then a sudden
change, and a change between two syllables) lies on a track of its own, and
format 0 copies of that song and of twinkle.kar.

usage: check_lyrics.py --binary LYRASKEIN --songs DIR --xf DIR

Exit status: 0 every file as above, 1 a fault (or a tool is missing under
CI=true), 77 skipped because mido or ffmpeg is missing.
"""
import concurrent.futures
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.require(['mido'], programs=('ffmpeg',))

import mido  # noqa: E402

from song_words import chosen_words, shown_value, xf_lyric_events  # noqa: E402

TOLERANCE = 0.010  # seconds
LEAD = 1.0  # seconds a line shows ahead at least, where its row is free
XF_MARKS = '/<>%'


# ---------------------------------------------------------------- the song

def decode(value):
    try:
        return value.decode('utf-8')
    except UnicodeDecodeError:
        return value.decode('cp1252', errors='replace')


def tempo_map(midi):
    """seconds(tick), from every set-tempo event of every track, 500,000 us a
    quarter note before the first; of two on one tick the later track's."""
    changes = []
    for number, track in enumerate(midi.tracks):
        tick = 0
        for message in track:
            tick += message.time
            if message.type == 'set_tempo':
                changes.append((tick, number, message.tempo))
    changes.sort(key=lambda change: (change[0], change[1]))
    starts = [(0, 0.0, 500000)]  # tick, seconds, tempo from there on
    for tick, _, tempo in changes:
        last_tick, last_seconds, last_tempo = starts[-1]
        if tick == last_tick:
            starts[-1] = (tick, last_seconds, tempo)
        else:
            starts.append((tick, last_seconds + mido.tick2second(tick - last_tick, midi.ticks_per_beat,
                                                                  last_tempo), tempo))

    def seconds(tick):
        start = max(s for s in starts if s[0] <= tick)
        return start[1] + mido.tick2second(tick - start[0], midi.ticks_per_beat, start[2])
    return seconds


def xf_words(path):
    """[(tick, text)] of an XF file's karaoke chunk: its lyric events, marks
    and readings taken out, "^" a blank; None without the chunk."""
    events = xf_lyric_events(path.read_bytes())
    if events is None:
        return None
    words, reading = [], False
    for tick, value in events:
        text = ''
        for character in value.decode('cp932'):
            if character == '[':
                reading = True
            elif character == ']':
                reading = False
            elif not reading and character not in XF_MARKS:
                text += ' ' if character == '^' else character
        words.append((tick, text))
    return words


def expected_syllables(path):
    """[(seconds, text)] of the song's words, those at one time joined."""
    midi = mido.MidiFile(str(path))
    seconds = tempo_map(midi)
    words = xf_words(path)
    if words is None:
        words = [(tick, decode(shown_value(value))) for tick, value in chosen_words(midi)]
    return grouped([(seconds(tick), text) for tick, text in words])


def grouped(timed):
    """Texts without their blanks, those of one time joined; empty ones gone."""
    groups = []
    for when, text in timed:
        text = text.replace(' ', '')
        if not text:
            continue
        if groups and abs(groups[-1][0] - when) < 1e-9:
            groups[-1] = (when, groups[-1][1] + text)
        else:
            groups.append((when, text))
    return groups


# ---------------------------------------------------------------- LRC

TIME = r'(\d{2,}):([0-5]\d)\.(\d{2})'
HEADER = re.compile(r'\[(ti|ar):([^\]\n]+)\]$|\[length:(\d{2,}):([0-5]\d)\]$|\[by:lyraskein \S+\]$')
LINE = re.compile(r'\[' + TIME + r'\]((?:<' + TIME + r'>[^<>\n]*)+<' + TIME + r'>)$')
TAG = re.compile(r'<' + TIME + r'>([^<>\n]*)')


def centiseconds(minutes, seconds, hundredths):
    return int(minutes) * 6000 + int(seconds) * 100 + int(hundredths)


def read_lrc(data, faults):
    """[[(cs, text)...], end cs] per line, the grammar checked strictly."""
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError as error:
        faults.append(f'LRC: not UTF-8 ({error})')
        return []
    if not text.endswith('\n'):
        faults.append('LRC: the last line has no line end')
    lines, seen = [], set()
    for number, line in enumerate(text.split('\n')[:-1], 1):
        header = HEADER.match(line)
        if header and not lines:
            seen.add(line[1:line.index(':')])
            continue
        match = LINE.match(line)
        if not match:
            faults.append(f'LRC line {number}: not [mm:ss.xx]<mm:ss.xx>text...<mm:ss.xx>: {line!r}')
            continue
        tags = [(centiseconds(*tag.groups()[:3]), tag.group(4)) for tag in TAG.finditer(match.group(4))]
        syllables, end = tags[:-1], tags[-1][0]
        if tags[-1][1]:
            faults.append(f'LRC line {number}: text after its end: {line!r}')
        if centiseconds(*match.groups()[:3]) != syllables[0][0]:
            faults.append(f'LRC line {number}: its time is not its first syllable\'s')
        times = [when for when, _ in tags]
        if times != sorted(times):
            faults.append(f'LRC line {number}: a time before the one before it: {line!r}')
        if lines and lines[-1][1] > syllables[0][0]:
            faults.append(f'LRC line {number}: starts before the line before it ends')
        lines.append((syllables, end))
    for tag in ('length', 'by'):
        if tag not in seen:
            faults.append(f'LRC: no [{tag}:] tag')
    return lines


def check_syllables(lines, expected, faults):
    """Every syllable in order, with its text and within TOLERANCE of its
    time; returns the largest error in seconds."""
    got = []
    for syllables, _ in lines:
        for i, (when, text) in enumerate(syllables):
            if i + 1 == len(syllables) and text.endswith('-'):
                text = text[:-1]  # the hyphen of a word broken at the line's end
            got.append((when / 100, text))
    got = grouped(got)
    if [text for _, text in got] != [text for _, text in expected]:
        for i, (g, e) in enumerate(zip(got + [(0, '(none)')] * len(expected), expected)):
            if g[1] != e[1]:
                faults.append(f'syllable {i}: {g[1]!r} where the song has {e[1]!r}')
                break
        faults.append(f'{len(got)} syllables where the song has {len(expected)}')
        return 0.0
    largest = 0.0
    for i, ((when, text), (due, _)) in enumerate(zip(got, expected)):
        largest = max(largest, abs(when - due))
        if abs(when - due) > TOLERANCE:
            faults.append(f'syllable {i} {text!r} at {when:.2f} s, due at {due:.3f} s')
    return largest


# ---------------------------------------------------------------- ASS

ASS_TIME = r'(\d+):([0-5]\d):([0-5]\d)\.(\d{2})'
DIALOGUE = re.compile(r'Dialogue: 0,' + ASS_TIME + ',' + ASS_TIME + r',(Upper|Lower),,0,0,0,,(.*)$')
K_TAG = re.compile(r'\{\\(k|kf)(\d+)\}([^{]*)')


def ass_centiseconds(hours, minutes, seconds, hundredths):
    return int(hours) * 360000 + centiseconds(minutes, seconds, hundredths)


def check_ass(data, lines, faults):
    text = data.decode('utf-8')
    for needed in ('[Script Info]\n', '\nScriptType: v4.00+\n', '\nPlayResX: ', '\nPlayResY: ',
                   '\nTitle: ', '\n[V4+ Styles]\n', '\n[Events]\n'):
        if needed not in text:
            faults.append(f'ASS: no {needed.strip()!r}')
    dialogues = [DIALOGUE.match(line) for line in text.split('\n') if line.startswith('Dialogue:')]
    if None in dialogues or len(dialogues) != len(lines):
        faults.append(f'ASS: {len(dialogues)} Dialogue lines (some not as written) for '
                      f'{len(lines)} LRC lines')
        return
    shown = []  # (start, end) of each
    for n, (match, (syllables, end)) in enumerate(zip(dialogues, lines)):
        start, finish = ass_centiseconds(*match.groups()[:4]), ass_centiseconds(*match.groups()[4:8])
        style, body = match.group(9), match.group(10)
        if style != ('Upper', 'Lower')[n % 2]:
            faults.append(f'Dialogue {n}: on row {style}, where the rows take turns')
        at, wipes = start, []
        for tag in K_TAG.finditer(body):
            if tag.group(1) == 'kf':
                wipes.append(at)
            at += int(tag.group(2))
        due = [when for when, _ in syllables]
        if wipes != due:
            faults.append(f'Dialogue {n}: its syllables wipe at {wipes}, due at {due} (cs)')
        if at != end or finish != end:
            faults.append(f'Dialogue {n}: ends at {finish}, its wipes at {at}, its last syllable at {end}')
        first = due[0]
        before = shown[n - 2][1] if n >= 2 else 0
        if start > first or (first - start < LEAD * 100 and start != max(before, 0)):
            faults.append(f'Dialogue {n}: shown at {start} for its first syllable at {first}, its row '
                          f'free from {before}')
        shown.append((start, finish))
    for n in range(2, len(shown)):
        if shown[n][0] < shown[n - 2][1]:
            faults.append(f'Dialogue {n}: three lines on screen at {shown[n][0]}')


def ffmpeg_reads(path, faults):
    run = subprocess.run(['ffmpeg', '-v', 'warning', '-nostdin', '-i', str(path), '-f', 'srt', '-'],
                         capture_output=True, timeout=60)
    if run.returncode != 0 or run.stderr:
        faults.append(f'ffmpeg: status {run.returncode}: {run.stderr.decode(errors="replace").strip()}')
    elif b'-->' not in run.stdout:
        faults.append('ffmpeg read no subtitle')


def renders(path, lines, faults):
    """A frame halfway through the first line with two syllables or more,
    through libass: it shows the sung (primary) and the waiting (secondary)
    colour at once, as the ASS styles name them."""
    text = path.read_text(encoding='utf-8')
    style = re.search(r'\nStyle: Upper,[^,]*,\d+,&H00(\w{6}),&H00(\w{6}),', text)
    sung, waiting = (tuple(int(c[i:i + 2], 16) for i in (4, 2, 0)) for c in style.groups())
    syllables = next(s for s, _ in lines if len(s) >= 2)
    when = (syllables[0][0] + syllables[-1][0]) / 200
    run = subprocess.run(
        ['ffmpeg', '-v', 'warning', '-nostdin', '-f', 'lavfi', '-i',
         f'color=c=black:s=1280x720:r=25:d={when + 1:.2f}', '-vf',
         f'subtitles={path}', '-ss', f'{when:.2f}', '-frames:v', '1', '-pix_fmt', 'rgb24',
         '-f', 'rawvideo', '-'], capture_output=True, timeout=60)
    if run.returncode != 0 or run.stderr:
        faults.append(f'ffmpeg render: status {run.returncode}: {run.stderr.decode(errors="replace")}')
        return
    pixels = run.stdout
    counts = {sung: 0, waiting: 0}
    for i in range(0, len(pixels), 3):
        pixel = pixels[i:i + 3]
        if max(pixel) < 64:
            continue  # the background, and the outline
        for colour in counts:
            # The frame went through YUV: a colour comes back near itself.
            if all(abs(a - b) < 24 for a, b in zip(pixel, colour)):
                counts[colour] += 1
    if min(counts.values()) < 50:
        faults.append(f'the frame at {when:.2f} s shows {counts[sung]} pixels in the sung colour '
                      f'and {counts[waiting]} in the waiting one')


# ---------------------------------------------------------------- songs

def tempo_song(directory):
    """A song whose tempo lies on a track of its own: the default for a bar,
    a ritardando over two bars, a sudden change, then a change between two
    syllables. A syllable every eighth note, a line every eight."""
    tempo = mido.MidiTrack([mido.MetaMessage('time_signature', numerator=4, denominator=4)])
    for step in range(16):
        tempo.append(mido.MetaMessage('set_tempo', tempo=520000 + 25000 * step,
                                      time=4 * 480 if step == 0 else 240))
    tempo.append(mido.MetaMessage('set_tempo', tempo=300000, time=240))
    tempo.append(mido.MetaMessage('set_tempo', tempo=900000, time=4 * 480 + 100))
    words = mido.MidiTrack([mido.MetaMessage('track_name', name='Tempo changes')])
    for i, syllable in enumerate(['La', 'la', 'lu', 'li'] * 14):
        mark = '/' if i % 8 == 0 and i else ''
        words.append(mido.MetaMessage('lyrics', text=mark + syllable + (' ' if i % 2 else ''),
                                      time=0 if i == 0 else 40))
        words.append(mido.Message('note_on', note=60 + i % 12, velocity=64, time=0))
        words.append(mido.Message('note_off', note=60 + i % 12, velocity=0, time=200))
    path = directory / 'tempo_changes.mid'
    mido.MidiFile(type=1, ticks_per_beat=480, tracks=[tempo, words]).save(str(path))
    return path


def format_0(path, directory):
    midi = mido.MidiFile(str(path))
    merged = mido.MidiFile(type=0, ticks_per_beat=midi.ticks_per_beat,
                           tracks=[mido.merge_tracks(midi.tracks)])
    copy = directory / (path.stem + '_format0.mid')
    merged.save(str(copy))
    return copy


def convert(binary, song, output):
    return subprocess.run([binary, str(song), str(output)], capture_output=True, timeout=60)


def check_song(binary, song, workdir, render):
    faults = []
    lrc, ass = workdir / (song.stem + '.lrc'), workdir / (song.stem + '.ass')
    for output in (lrc, ass):
        run = convert(binary, song, output)
        if run.returncode != 0 or run.stderr:
            return [f'{output.name}: status {run.returncode}: {run.stderr.decode(errors="replace")}'], 0.0
    lines = read_lrc(lrc.read_bytes(), faults)
    largest = check_syllables(lines, expected_syllables(song), faults) if lines else 0.0
    check_ass(ass.read_bytes(), lines, faults)
    ffmpeg_reads(ass, faults)
    if render and lines:
        renders(ass, lines, faults)
    return faults, largest


def has_words(song):
    return xf_words(song) is not None or any(shown_value(value) for _, value in
                                             chosen_words(mido.MidiFile(str(song))))


def main():
    args = tools.song_arguments(__doc__)
    started = time.monotonic()
    libass = b' subtitles ' in subprocess.run(['ffmpeg', '-hide_banner', '-filters'],
                                              capture_output=True).stdout
    if not libass:
        print('(ffmpeg has no subtitles filter here: no frame is rendered)')
    failed = 0
    with tempfile.TemporaryDirectory(prefix='lyraskein-lyrics-') as tmp:
        workdir = pathlib.Path(tmp)
        songs = sorted(p for p in pathlib.Path(args.songs).iterdir() if p.suffix.lower() in ('.mid', '.kar'))
        songs += sorted(pathlib.Path(args.xf).glob('*.mid'))
        made = tempo_song(workdir)
        songs += [made, format_0(made, workdir), format_0(pathlib.Path(args.songs) / 'twinkle.kar', workdir)]
        # Latin words: the machine need not have a Japanese font.
        rendered = {'twinkle.kar', 'Negra_Sombra.kar'}

        def check(song):
            if not has_words(song):
                run = convert(args.binary, song, workdir / 'none.lrc')
                ok = run.returncode == 1 and not (workdir / 'none.lrc').exists()
                return [] if ok else [f'status {run.returncode} for a song without words'], None
            return check_song(args.binary, song, workdir, libass and song.name in rendered)
        # ffmpeg spends most of its second waiting: four at a time.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for song, (faults, largest) in zip(songs, pool.map(check, songs)):
                what = ('no words, refused' if largest is None
                        else f'largest time error {largest * 1000:.1f} ms')
                print(f'{song.name}: {what}; {"FAILED" if faults else "ok"}', flush=True)
                for fault in faults[:8]:
                    print(f'  {fault}')
                failed += bool(faults)
    print(f'{len(songs)} songs, {failed} failed; {time.monotonic() - started:.1f} s in all')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
