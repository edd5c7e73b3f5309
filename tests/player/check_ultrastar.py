#!/usr/bin/env python3
"""Reads back the UltraStar songs Lyraskein writes, as a singing game reads
them, and holds every note to the song itself.

Each song is converted to an UltraStar song folder (NAME/NAME.txt) and to
Enhanced LRC. Then:

- the file follows the format's grammar strictly: UTF-8 without a byte
  order mark, LF line ends; a header of #KEY:VALUE lines, #VERSION:1.1.0
  first, #TITLE and #ARTIST not empty, #MP3 and #AUDIO naming the same
  NAME.ogg, #BPM a decimal number above 0, #GAP whole milliseconds; then
  note lines (TYPE START LENGTH PITCH TEXT, TYPE ":" or "F", TEXT not
  empty), end-of-phrase lines ("- BEAT") between two notes, never two in a
  row, never before the first note or after the last; "E" last. Notes start
  in order, none before the one before it has ended, each a beat long at
  least;
- every syllable is there, in order, with its text (the notes that are not
  "~"), and each note starts, at GAP + BEAT * 15000 / BPM ms, within 25 ms
  of the syllable's time worked out here with mido from the song's tempo
  map;
- the phrases are the LRC file's lines, syllable for syllable;
- each ":" note's pitch is that of a note mido finds sounding at its time
  (or starting within a 32nd note of it) on one (track, channel) of the
  song for the whole song, moved by one whole number of octaves: that line
  and that shift are printed, with the syllables sung on a melody note, the
  freestyle ones and the largest timing error.

The songs: every bundled MIDI or karaoke file (one without a word must be
refused, and leave no folder), the XF fixture, the song of tempo changes
that check_lyrics.py makes, and the synthetic songs of synthetic.py, each
written beside its event list NAME.txt, which must stay byte for byte.

usage: check_ultrastar.py --binary LYRASKEIN --songs DIR --xf DIR

Exit status: 0 every file as above, 1 a fault (or a tool is missing under
CI=true), 77 skipped because mido is missing.
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.require(['mido'], programs=())

import mido  # noqa: E402

from check_lyrics import grouped, has_words, read_lrc, tempo_map, tempo_song, xf_words  # noqa: E402
from song_words import chosen_words, shown_value  # noqa: E402
import synthetic  # noqa: E402

# The synthetic songs, each written beside its event list (NAME.mid and
# NAME.txt), which must stay as it is.
SYNTHETIC = [synthetic.odd_meters, synthetic.seven_eight, synthetic.six_eight, synthetic.shift_jis,
             synthetic.long_latin, synthetic.denominator_changes, synthetic.long_beats,
             synthetic.shift_jis_pages, synthetic.meter_page_break, synthetic.hyphen_edge,
             synthetic.own_lines] + synthetic.ENCODING_SONGS

TOLERANCE = 0.025  # seconds
DRUMS = 9  # channel 10, as mido counts channels from 0

HEADER = re.compile(r'#([A-Z0-9]+):(.*)$')
NOTE = re.compile(r'([:F]) (\d+) (\d+) (-?\d+) (.+)$')
PHRASE_END = re.compile(r'- (\d+)$')
BPM = re.compile(r'\d+(\.\d+)?$')


class Song:
    def __init__(self):
        self.header = {}
        self.phrases = [[]]  # [[(type, start, length, pitch, text)]]


def read_song(data, stem, faults):
    """The song, its grammar checked strictly; None where it can't be read."""
    if data.startswith(b'\xef\xbb\xbf'):
        faults.append('TXT: starts with a byte order mark')
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError as error:
        faults.append(f'TXT: not UTF-8 ({error})')
        return None
    if '\r' in text:
        faults.append('TXT: a CR in it')
    if not text.endswith('E\n'):
        faults.append('TXT: does not end with "E"')
    song = Song()
    lines = text.split('\n')[:-1]
    body = False
    last_end = None  # of the note before
    for number, line in enumerate(lines, 1):
        if line == 'E':
            if number != len(lines):
                faults.append(f'TXT line {number}: "E" before the end')
            break
        header = HEADER.match(line)
        if header and not body:
            key, value = header.groups()
            if key in song.header:
                faults.append(f'TXT line {number}: #{key} twice')
            song.header[key] = value
            if number == 1 and line != '#VERSION:1.1.0':
                faults.append(f'TXT line 1: {line!r}, not #VERSION:1.1.0')
            continue
        body = True
        note = NOTE.match(line)
        if note:
            kind, start, length, pitch, syllable = note.groups()
            start, length, pitch = int(start), int(length), int(pitch)
            if length < 1:
                faults.append(f'TXT line {number}: a note of no length')
            if last_end is not None and start < last_end:
                faults.append(f'TXT line {number}: starts before the note before it ends')
            last_end = start + length
            song.phrases[-1].append((kind, start, length, pitch, syllable))
            continue
        end = PHRASE_END.match(line)
        if end:
            if not song.phrases[-1]:
                faults.append(f'TXT line {number}: a phrase end without a note before it')
            elif int(end.group(1)) < last_end:
                faults.append(f'TXT line {number}: a phrase ends inside its last note')
            song.phrases.append([])
            continue
        faults.append(f'TXT line {number}: neither a note nor a phrase end: {line!r}')
    if not song.phrases[-1]:
        faults.append('TXT: a phrase end after the last note')
        song.phrases.pop()
    for key in ('VERSION', 'TITLE', 'ARTIST', 'MP3', 'AUDIO', 'BPM', 'GAP'):
        if not song.header.get(key, '').strip():
            faults.append(f'TXT: no #{key}')
    if song.header.get('MP3') != stem + '.ogg' or song.header.get('AUDIO') != stem + '.ogg':
        faults.append(f'TXT: #MP3 and #AUDIO are not both {stem}.ogg')
    if not BPM.match(song.header.get('BPM', '')) or float(song.header.get('BPM', '0')) <= 0:
        faults.append(f'TXT: #BPM {song.header.get("BPM")!r} is no number above 0')
    if not song.header.get('GAP', '').isdigit():
        faults.append(f'TXT: #GAP {song.header.get("GAP")!r} is no whole number of ms')
        return None
    return song


def song_set(values):
    """The set the words are in, judged on all of them: UTF-8, else
    Shift_JIS where every text reads as it, else CP1252."""
    for codec in ('utf-8', 'cp932'):
        try:
            for value in values:
                value.decode(codec)
            return codec
        except UnicodeDecodeError:
            pass
    return 'cp1252'


def expected_syllables(path):
    """[(seconds, text)] of the song's words, those at one time joined."""
    midi = mido.MidiFile(str(path))
    seconds = tempo_map(midi)
    words = xf_words(path)
    if words is None:
        values = [(tick, shown_value(value)) for tick, value in chosen_words(midi)]
        codec = song_set([value for _, value in values])
        words = [(tick, value.decode(codec, errors='replace')) for tick, value in values]
    return grouped([(seconds(tick), text) for tick, text in words])


def seconds_of(song, beat):
    return (int(song.header['GAP']) + beat * 15000 / float(song.header['BPM'])) / 1000


def note_lines(midi):
    """{(track from 1, channel from 1): [(start s, end s, key)]}, no drums."""
    seconds = tempo_map(midi)
    lines = {}
    for number, track in enumerate(midi.tracks, 1):
        tick, sounding = 0, {}
        for message in track:
            tick += message.time
            if message.type not in ('note_on', 'note_off') or message.channel == DRUMS:
                continue
            slot = (message.channel, message.note)
            if message.type == 'note_on' and message.velocity > 0:
                sounding.setdefault(slot, []).append(tick)
            elif sounding.get(slot):
                start = sounding[slot].pop(0)
                # A 32nd note at the note's start: how far a syllable may lie from it.
                near = seconds(start + midi.ticks_per_beat // 8) - seconds(start)
                lines.setdefault((number, message.channel + 1), []).append(
                    (seconds(start), seconds(tick), message.note, near))
    return lines


def keys_at(notes, when):
    """The keys of `notes` sounding at `when`, or starting within a 32nd
    note of it, give or take the grid's error."""
    return {key for start, end, key, near in notes
            if start - near - TOLERANCE <= when < end + TOLERANCE}


def find_melody(song, midi):
    """(line, octaves) whose keys give every ":" note's pitch; None if none does."""
    sung = [(seconds_of(song, start), pitch) for phrase in song.phrases
            for kind, start, _, pitch, _ in phrase if kind == ':']
    for line, notes in sorted(note_lines(midi).items()):
        shifts = None
        for when, pitch in sung:
            here = {pitch - (key - 60) for key in keys_at(notes, when)}
            here = {shift for shift in here if shift % 12 == 0}
            shifts = here if shifts is None else shifts & here
            if not shifts:
                break
        if shifts:
            return line, min(shifts, key=abs) // 12
    return None


def check_song(binary, path, workdir):
    """(faults, figures) for one song."""
    faults = []
    folder = workdir / path.stem
    lrc = workdir / (path.stem + '.lrc')
    run = subprocess.run([binary, str(workdir / path.name), '--format=ultrastar'],
                         capture_output=True, timeout=60)
    if run.returncode != 0:
        return [f'status {run.returncode}: {run.stderr.decode(errors="replace")}'], None
    subprocess.run([binary, str(workdir / path.name), str(lrc)], check=True, timeout=60)
    txt = folder / (path.stem + '.txt')
    if sorted(p.name for p in folder.iterdir()) != [txt.name]:
        faults.append(f'the folder holds {sorted(p.name for p in folder.iterdir())}')
    song = read_song(txt.read_bytes(), path.stem, faults)
    if song is None:
        return faults, None
    notes = [note for phrase in song.phrases for note in phrase]
    got = []
    for phrase in song.phrases:
        for i, (kind, start, _, _, text) in enumerate(phrase):
            if text == '~':
                continue
            if i + 1 == len(phrase) and text.endswith('-'):
                text = text[:-1]
            got.append((seconds_of(song, start), text))
    got = grouped(got)
    expected = expected_syllables(workdir / path.name)
    largest = 0.0
    if [t for _, t in got] != [t for _, t in expected]:
        for i, (g, e) in enumerate(zip(got + [(0, '(none)')] * len(expected), expected)):
            if g[1] != e[1]:
                faults.append(f'syllable {i}: {g[1]!r} where the song has {e[1]!r}')
                break
        faults.append(f'{len(got)} syllables where the song has {len(expected)}')
    else:
        for i, ((when, text), (due, _)) in enumerate(zip(got, expected)):
            largest = max(largest, abs(when - due))
            if abs(when - due) > TOLERANCE:
                faults.append(f'syllable {i} {text!r} at {when:.3f} s, due at {due:.3f} s')
    lines = read_lrc(lrc.read_bytes(), faults)
    # Two notes never share a beat: syllables sung with the one before are
    # one note with it, so a phrase starts at its line's first syllable sung
    # later than the syllable before.
    shown, last = [], None
    for syllables, _ in lines:
        started = False
        for i, (when, text) in enumerate(syllables):
            text = text[:-1] if i + 1 == len(syllables) and text.endswith('-') else text
            if not started and (last is None or when != last):
                shown.append([])
                started = True
            shown[-1].append((when / 100, text))
            last = when
    shown = [grouped(phrase) for phrase in shown]
    shown = [phrase for phrase in shown if phrase]
    phrases = [grouped([(seconds_of(song, start), text[:-1] if text.endswith('-') and i + 1 == len(p) else text)
                        for i, (_, start, _, _, text) in enumerate(p) if text != '~']) for p in song.phrases]
    if [[t for _, t in line] for line in shown] != [[t for _, t in p] for p in phrases]:
        faults.append(f'{len(phrases)} phrases that are not the {len(shown)} lines of the LRC file')
    midi = mido.MidiFile(str(workdir / path.name))
    melody = find_melody(song, midi)
    if melody is None and any(kind == ':' for kind, *_ in notes):
        faults.append('no line of the song sounds every ":" note\'s pitch at its time')
    syllables = sum(1 for kind, *_, text in notes if text != '~')
    free = sum(1 for kind, *_ in notes if kind == 'F')
    return faults, (melody, syllables, free, largest, song.header['TITLE'], song.header['ARTIST'])


def main():
    args = tools.song_arguments(__doc__)
    started = time.monotonic()
    failed = 0
    with tempfile.TemporaryDirectory(prefix='lyraskein-ultrastar-') as tmp:
        workdir = pathlib.Path(tmp)
        songs = sorted(p for p in pathlib.Path(args.songs).iterdir() if p.suffix.lower() in ('.mid', '.kar'))
        songs += sorted(pathlib.Path(args.xf).glob('*.mid'))
        copies = []
        for song in songs:
            copy = workdir / song.name
            copy.write_bytes(song.read_bytes())
            copies.append(copy)
        copies.append(tempo_song(workdir))
        lists = {}
        for make in SYNTHETIC:
            midi_path, list_path = synthetic.write(make(), workdir)
            copies.append(midi_path)
            lists[list_path] = list_path.read_bytes()
        for song in copies:
            if not has_words(song):
                run = subprocess.run([args.binary, str(song), '--format=ultrastar'],
                                     capture_output=True, timeout=60)
                faults = [] if run.returncode == 1 and not (workdir / song.stem).exists() else [
                    f'status {run.returncode} for a song without words']
                print(f'{song.name}: no words, refused; {"FAILED" if faults else "ok"}')
                failed += bool(faults)
                continue
            faults, figures = check_song(args.binary, song, workdir)
            if figures:
                melody, syllables, free, largest, title, artist = figures
                line = (f'track {melody[0][0]} channel {melody[0][1]}, octave shift {melody[1]:+d}'
                        if melody else 'none')
                print(f'{song.name}: "{title}" by "{artist}"; melody {line}; '
                      f'{syllables - free} of {syllables} syllables on a melody note, {free} freestyle; '
                      f'largest timing error {largest * 1000:.1f} ms; {"FAILED" if faults else "ok"}',
                      flush=True)
            else:
                print(f'{song.name}: FAILED')
            for fault in faults[:8]:
                print(f'  {fault}')
            failed += bool(faults)
        for path, data in lists.items():
            if path.read_bytes() != data:
                print(f'{path.name}: the event list beside its song was written over; FAILED')
                failed += 1
    print(f'{len(copies)} songs, {failed} failed; {time.monotonic() - started:.1f} s in all')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
