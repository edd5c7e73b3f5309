#!/usr/bin/env python3
"""Holds the LRC Lyraskein writes of each VOCALOID and UTAU fixture to the
sequence itself, syllable by syllable.

Each sequence is read here as its format says, with no code of the
converter's: a .vsq as a Standard MIDI File whose master track holds the
tempos and meters and whose voice track's text events ("DM:nnnn:") join,
as bytes, into its settings document ([Master] PreMeasure, the [EventList]
up to EOS, each note's [ID#nnnn] and its lyric handle's L0 line); a .ust as
INI text ([#SETTING] Tempo, each [#nnnn] note's Length, Lyric and Tempo, in
Shift_JIS or where a Charset line or a byte order mark says, UTF-8). The
syllables are the notes' lyrics as a display shows them ("-" and UTAU's
"+", "ー" hold the note before; R, r and nothing are rests; a VCV lyric
loses its vowel and blank, a lyric its tone suffix and a leading "?"); each
note's time is worked out exactly (fractions of a second) from the tempo
map, from where the editor's rendered audio starts: the end of a VOCALOID
sequence's pre-measures, a UTAU sequence's first tick.

Then the LRC must hold every syllable, in order, with its text, each within
10 ms of that time; and the UltraStar song every note of the sequence, in
order, with its syllable ("~" for a held one), starting within 25 ms of its
time (GAP + BEAT * 15000 / BPM ms: the nearest beat of its grid), on its
key less 60, all moved by the same whole octaves. The largest errors are
printed per sequence.

usage: check_vocal_lyrics.py --binary LYRASKEIN --fixtures DIR
Exit status: 0 every file as above, 1 a fault.
"""
import argparse
import pathlib
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

TOLERANCE = Fraction(1, 100)  # 10 ms


# ---------------------------------------------------------------- a MIDI file

def var_len(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def midi_tracks(data):
    """(division, [[(tick, meta type, bytes)]]) of a Standard MIDI File."""
    assert data[:4] == b'MThd', 'no MThd'
    division = int.from_bytes(data[12:14], 'big')
    at, tracks = 8 + int.from_bytes(data[4:8], 'big'), []
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], 'big')
        body, at = data[at + 8:at + 8 + size], at + 8 + size
        events, i, tick, status = [], 0, 0, 0
        while i < len(body):
            delta, i = var_len(body, i)
            tick += delta
            if body[i] & 0x80:
                status, i = body[i], i + 1
            if status == 0xFF:
                kind = body[i]
                length, i = var_len(body, i + 1)
                events.append((tick, kind, body[i:i + length]))
                i += length
            elif status in (0xF0, 0xF7):
                length, i = var_len(body, i)
                i += length
            else:
                i += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        tracks.append(events)
    return division, tracks


def seconds_of(division, tempos):
    """seconds(tick) from [(tick, microseconds a quarter)], exact."""
    starts = [(0, Fraction(0), 500000)]
    for tick, micros in sorted(tempos, key=lambda t: t[0]):
        last_tick, last_seconds, last_micros = starts[-1]
        if tick == last_tick:
            starts[-1] = (tick, last_seconds, micros)
        else:
            starts.append((tick, last_seconds + Fraction((tick - last_tick) * last_micros,
                                                          division * 1000000), micros))

    def seconds(tick):
        start = max(s for s in starts if s[0] <= tick)
        return start[1] + Fraction((tick - start[0]) * start[2], division * 1000000)
    return seconds


# ---------------------------------------------------------------- the sequences

def vsq_notes(path, held=False):
    """(division, tempos, origin tick, [(tick, text)]) of a .vsq's first
    voice track with a syllable; with held, [(tick, key, text)] of every
    note, "~" for one that holds the note before."""
    division, tracks = midi_tracks(path.read_bytes())
    tempos = [(tick, int.from_bytes(data[:3], 'big')) for tick, kind, data in tracks[0]
              if kind == 0x51]
    meters = [(tick, data[0], 2 ** data[1]) for tick, kind, data in tracks[0] if kind == 0x58]
    numerator, denominator = (meters[0][1], meters[0][2]) if meters else (4, 4)
    for events in tracks[1:]:
        document = b''.join(re.sub(rb'^DM:\d+:', b'', data, count=1) for _, kind, data in events
                            if kind == 0x01 and re.match(rb'DM:\d+:', data))
        sections, name = {}, None
        for line in document.decode('cp932').split('\n'):
            if line.startswith('[') and line.endswith(']'):
                name = line[1:-1]
                sections[name] = []
            elif name is not None and '=' in line:
                sections[name].append(tuple(line.split('=', 1)))
        listed = []
        for tick, ids in sections.get('EventList', []):
            if ids == 'EOS':
                break
            listed += [(int(tick), one) for one in ids.split(',')]
        notes = []
        for tick, one in listed:
            fields = dict(sections[one])
            if fields.get('Type') != 'Anote':
                continue
            lyric = dict(sections[fields['LyricHandle']])['L0']
            lyric = re.match(r'"((?:[^"]|"")*)"|([^,]*)', lyric)
            text = (lyric.group(1).replace('""', '"') if lyric.group(1) is not None
                    else lyric.group(2))
            notes.append((tick, int(fields['Note#']), text))
        if any(text != '-' for _, _, text in notes):
            pre = int(dict(sections.get('Master', [])).get('PreMeasure', '0'))
            origin = pre * numerator * division * 4 // denominator
            if held:
                return division, tempos, origin, [
                    (tick, key, '~' if text == '-' else text) for tick, key, text in sorted(notes)]
            return division, tempos, origin, [(tick, text) for tick, _, text in sorted(notes)
                                              if text and text != '-']
    raise AssertionError('no voice track with notes')


def vsq_syllables(path):
    """[(seconds, text)] of a .vsq's syllables, from its audio's start."""
    division, tempos, origin, notes = vsq_notes(path)
    seconds = seconds_of(division, tempos)
    return [(seconds(tick) - seconds(origin), text) for tick, text in notes]


def ust_shown(lyric, encoding):
    """What a display shows of an UTAU lyric: None for a rest, '' for a held note."""
    text = lyric.strip()
    if text.startswith('?'):
        text = text[1:]
    if ' ' in text:
        text = text.split(' ', 1)[1].strip()
    text = re.sub(r'(?<=.)[A-G]#?\d+$', '', text)
    if text in ('', 'R', 'r'):
        return None
    if text in ('+', '+~', '+*', '-', 'ー'):
        return ''
    return text


def micros_of(tempo):
    """A UST tempo (beats a minute, "." or "," before its decimals) as the
    exact microseconds of a quarter note."""
    return Fraction(60000000) / Fraction(tempo.replace(',', '.'))


def ust_notes(path, held=False):
    """(tempos, [(tick, text)], its set) of a .ust's syllables; with held,
    [(tick, key, text)] of every note, "~" for one that holds the note
    before."""
    data = path.read_bytes()
    encoding = 'cp932'
    if data.startswith(b'\xef\xbb\xbf'):
        data, encoding = data[3:], 'utf-8'
    head = data.split(b'[#0000]')[0]
    if re.search(rb'(?im)^Charset=utf-8\s*$', head):
        encoding = 'utf-8'
    tick, tempos, notes, section, note = 0, [], [], None, None

    def close():
        nonlocal tick
        if note is None:
            return
        if 'Tempo' in note:
            tempos.append((tick, micros_of(note['Tempo'])))
        shown = ust_shown(note.get('Lyric', ''), encoding)
        if shown:
            notes.append((tick, int(note.get('NoteNum', '60')), shown))
        elif shown == '' and held:
            notes.append((tick, int(note.get('NoteNum', '60')), '~'))
        tick += int(note['Length'])

    for line in data.decode(encoding).splitlines():
        match = re.fullmatch(r'\[#(\w+)\]', line.strip())
        if match:
            close()
            section, note = match.group(1), None
            if section == 'TRACKEND':
                break
            if section.isdigit():
                note = {}
            continue
        if '=' not in line:
            continue
        key, value = (part.strip() for part in line.split('=', 1))
        if section == 'SETTING' and key == 'Tempo':
            tempos.append((0, micros_of(value)))
        elif note is not None:
            note[key] = value
    close()
    return tempos, notes if held else [(at, text) for at, _, text in notes], encoding


def ust_syllables(path):
    """[(seconds, text)] of a .ust's syllables, from its first tick."""
    tempos, notes, _ = ust_notes(path)
    seconds = seconds_of(480, tempos)
    return [(seconds(at), text) for at, text in notes]


def sung_notes(path):
    """[(seconds, key, text)] of every note of a sequence, from its audio's start."""
    if path.suffix == '.vsq':
        division, tempos, origin, notes = vsq_notes(path, held=True)
    else:
        (tempos, notes, _), division, origin = ust_notes(path, held=True), 480, 0
    seconds = seconds_of(division, tempos)
    return [(seconds(tick) - seconds(origin), key, text) for tick, key, text in notes]


# ---------------------------------------------------------------- UltraStar

ULTRASTAR_TOLERANCE = Fraction(25, 1000)  # a note starts on the grid's nearest beat


def ultrastar_notes(text):
    """[(seconds, pitch, text)] of an UltraStar song's notes, at GAP + BEAT *
    15000 / BPM ms."""
    header = dict(re.findall(r'^#([A-Z0-9]+):(.*)$', text, re.M))
    bpm, gap = Fraction(header['BPM']), Fraction(int(header['GAP']), 1000)
    found = []
    for line in text.splitlines():
        match = re.fullmatch(r'[:*F] (-?\d+) (\d+) (-?\d+) (.*)', line)
        if match:
            beat, _, pitch, syllable = match.groups()
            found.append((gap + int(beat) * Fraction(15, 1) / bpm, int(pitch), syllable.strip()))
    return found


def check_ultrastar(binary, path, expected):
    """The notes of the sequence's UltraStar song against its own notes: one
    each, its text (a held note "~"), its time within 25 ms, its pitch the
    note's key less 60, all moved by the same whole octaves."""
    run = subprocess.run([binary, str(path), '', '--format=ultrastar'], capture_output=True)
    if run.returncode != 0 or run.stderr:
        return [f'UltraStar: the conversion ended with {run.returncode}: {run.stderr.decode()}'], None
    written = ultrastar_notes(run.stdout.decode('utf-8'))
    if [t for _, _, t in written] != [t for _, _, t in expected]:
        return [f'UltraStar: notes {[t for _, _, t in written]}, expected '
                f'{[t for _, _, t in expected]}'], None
    faults = []
    shifts = {pitch - (key - 60) for (_, pitch, _), (_, key, _) in zip(written, expected)}
    if len(shifts) != 1 or next(iter(shifts)) % 12 != 0:
        faults.append(f'UltraStar: the pitches are moved by {sorted(shifts)}, not one octave count')
    worst = max(abs(got - want) for (got, _, _), (want, _, _) in zip(written, expected))
    for (got, _, text), (want, _, _) in zip(written, expected):
        if abs(got - want) > ULTRASTAR_TOLERANCE:
            faults.append(f'UltraStar: {text} at {float(got):.3f} s, due at {float(want):.3f} s')
    return faults, worst


# ---------------------------------------------------------------- the LRC

TIME = r'(\d\d):(\d\d)\.(\d\d)'


def lrc_syllables(text):
    """[(seconds, text)] of every syllable of an Enhanced LRC file."""
    found = []
    for line in text.splitlines():
        match = re.fullmatch(r'\[' + TIME + r'\](.*)', line)
        if not match:
            continue
        parts = re.split(r'<' + TIME + r'>', match.group(4))
        assert parts[0] == '', f'text before the first syllable: {line}'
        # [empty, mm, ss, xx, text, mm, ss, xx, text, ..., mm, ss, xx, '']
        for k in range(1, len(parts) - 4, 4):
            minutes, seconds, hundredths, syllable = parts[k:k + 4]
            found.append((Fraction(int(minutes) * 60 + int(seconds)) + Fraction(int(hundredths), 100),
                          syllable.strip()))
    return found


def check(binary, path, expected):
    with tempfile.TemporaryDirectory(prefix='lyraskein-vocal-') as tmp:
        output = pathlib.Path(tmp) / 'song.lrc'
        run = subprocess.run([binary, str(path), str(output)], capture_output=True)
        if run.returncode != 0 or run.stderr:
            return [f'the conversion ended with {run.returncode}: {run.stderr.decode()}'], None
        written = lrc_syllables(output.read_bytes().decode('utf-8'))
    faults = []
    if [text for _, text in written] != [text for _, text in expected]:
        faults.append(f'syllables {[t for _, t in written]}, expected {[t for _, t in expected]}')
        return faults, None
    worst = max(abs(got - want) for (got, _), (want, _) in zip(written, expected))
    for (got, text), (want, _) in zip(written, expected):
        if abs(got - want) > TOLERANCE:
            faults.append(f'{text} at {float(got):.2f} s, due at {float(want):.4f} s')
    return faults, worst


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True)
    parser.add_argument('--fixtures', required=True, type=pathlib.Path)
    args = parser.parse_args()
    folder = args.fixtures / 'vocal'
    failed = False
    for path, read in ((folder / 'kaeru.vsq', vsq_syllables),
                       (folder / 'sakura_sjis.ust', ust_syllables),
                       (folder / 'kaeru_vcv.ust', ust_syllables)):
        expected = read(path)
        faults, worst = check(args.binary, path, expected)
        notes = sung_notes(path)
        star_faults, star_worst = check_ultrastar(args.binary, path, notes)
        faults += star_faults
        shown = ' '.join(text for _, text in expected)
        if faults:
            failed = True
            print(f'{path.name}: FAILED', *faults, sep='\n  ')
        else:
            print(f'{path.name}: {len(expected)} syllables ({shown}), the largest LRC error '
                  f'{float(worst) * 1000:.1f} ms; {len(notes)} UltraStar notes, the largest '
                  f'error {float(star_worst) * 1000:.1f} ms; ok')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
