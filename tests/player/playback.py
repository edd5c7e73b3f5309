"""What both player checks share: the beats of a song, a copy of its MIDI file
with a marker such as <<beat 12:3>> planted on every beat and its own words
removed, the converted script played beside that copy in TiMidity++, the
player's output cut at the markers, and the words the event list places on
each beat.

Import it after tools.require(['mido']).
"""
import collections
import os
import pathlib
import re
import subprocess
import tempfile
import time
import sys
from dataclasses import dataclass

import mido

import song_words

# Fast enough to play a song in a second: the audio goes to a null ALSA device
# at a low rate, mono, one voice; what the WRD display does is the same. No
# instruments are needed to follow the script, and the system's configuration
# names a sound font that is only a recommended package: an empty one of our
# own plays anywhere. The texts go out as the script has them, whatever the
# locale: Shift_JIS.
TIMIDITY = ['timidity', '-c', '/dev/null', '-Os', '-idt', '--trace-text-meta',
            '--output-charset=nocnv',
            '-s', '8000', '--output-mono', '-p', '1']
ASOUNDRC = 'pcm.!default { type null }\n'
# Beats planted past the song's end, so the last words still have beats to
# show on.
TAIL_BARS = 4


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


def beat_label(measure, beat):
    return f'beat {measure}:{beat}'


def beat_markers(grid):
    """[(tick, label)] of a marker on every beat of grid."""
    return [(tick, beat_label(measure, beat)) for tick, measure, beat, _ in grid]


# ---------------------------------------------------------------- MIDI copy

WORD_EVENTS = {'lyrics', 'text', 'marker', 'cue_marker'}


def with_markers(midi, markers):
    """A copy of midi without its own words, with a text event <<label>> at
    every (tick, label) of markers."""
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
        planted.append(mido.MetaMessage('text', text=f'<<{label}>>', time=tick - last))
        last = tick
    copy.tracks.append(planted)
    return copy


# ---------------------------------------------------------------- words

LYRIC_MARK = b'\t' + '歌詞'.encode('cp932') + b'\t'
KIND_LYRIC = '歌詞'.encode('cp932')
KIND_TEXT = 'ﾃｷｽﾄ'.encode('cp932')


def fields(line):
    parts = line.split(b'\t')
    return parts + [b''] * (7 - len(parts))


def shown_value(value):
    """The value as the converter keeps it: commands and long values vanish."""
    if value[:1] in (b'@', b'^') or len(value) >= 30:
        return b''
    return value


# In the song's own lines (/kar) a syllable's first byte may mark a new line
# (/) or a new verse (\ or <); the mark is not shown.
LINE_MARKS = b'/\\<'

# The switch that lays an event list out in the song's own lines.
OWN_LINES = '/kar'


@dataclass(frozen=True)
class Conversion:
    """How a song is converted: its event list with switches, or its MIDI
    file itself, which is always laid out in its own lines and gives the
    same words as its event list so laid out."""
    from_midi: bool = False
    switches: tuple = ()

    def name(self, song):
        return ' '.join([song, *self.switches] + (['(MIDI file)'] if self.from_midi else []))

    def source(self, midi_path, event_list_path):
        return midi_path if self.from_midi else event_list_path

    def converter_switches(self):
        """The switches given to the converter: a MIDI file's words beat by
        beat are its plain script (its default is the karaoke display)."""
        return self.switches + (('--plain',) if self.from_midi else ())

    def layout(self):
        """The switches to read the event list's words with."""
        return (OWN_LINES,) if self.from_midi else self.switches


# The bundled songs are checked three ways: the width rule alone, their own
# lines (where a new screen line may start inside a beat), and from the MIDI
# file.
BUNDLED_CONVERSIONS = [Conversion(), Conversion(switches=(OWN_LINES,)),
                       Conversion(from_midi=True)]


def expected_words(event_list, switches=()):
    """{(measure, beat): text} from the event list, joined per beat in list
    order; only non-empty texts. switches: those the list is converted
    with."""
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
        value = parts[6]
        # The mark comes off before the value rule: '/@x' is a command; the
        # end's marks after it.
        if OWN_LINES in switches and value[:1] and value[:1] in LINE_MARKS:
            value = value[1:]
        value = shown_value(value)
        if OWN_LINES in switches and value:
            value = song_words.end_marks_off(value)
        words[key] = words.get(key, b'') + value
    return {key: text for key, text in words.items() if text}


def is_lead_byte(byte):
    """The first byte of a double-byte Shift_JIS character."""
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC


def characters(text):
    """text cut into its Shift_JIS characters (one or two bytes each), so
    the trail byte of a double-byte character is never read on its own."""
    found, i = [], 0
    while i < len(text):
        size = 2 if is_lead_byte(text[i]) and i + 1 < len(text) else 1
        found.append(text[i:i + size])
        i += size
    return found


def ends_in_latin_letter(text):
    last = characters(text)[-1:] or [b'']
    return len(last[0]) == 1 and last[0].isalpha() and last[0].isascii()


def show(text, limit=60):
    """The bytes as they are, and their Shift_JIS reading when not ASCII;
    the first limit bytes of a longer text, with its length."""
    more = f' ... ({len(text)} bytes)' if len(text) > limit else ''
    text = text[:limit]
    if text.isascii():
        return repr(text.decode('ascii')) + more
    return f"{text!r} ({text.decode('cp932', errors='replace')}){more}"


def readings(text):
    """What a shown text may stand for: the script ends a line with '-' at a
    break inside a Latin word, and writes a blank after a text ending in ';'."""
    yield text
    if text.endswith(b'-') and ends_in_latin_letter(text[:-1]):
        yield text[:-1]
    if text.endswith(b'; '):
        yield text[:-1]


def made_of(word, texts):
    """The texts shown on one beat, in order, make up word exactly."""
    def rest(index, at):
        if index == len(texts):
            return at == len(word)
        return any(word.startswith(reading, at) and rest(index + 1, at + len(reading))
                   for reading in readings(texts[index]))
    return bool(texts) and rest(0, 0)


# ---------------------------------------------------------------- playing

class RunFailed(Exception):
    """The converter or the player did not end normally."""


def ended(program, result):
    if result.returncode == 0:
        return
    how = (f'was killed by signal {-result.returncode}' if result.returncode < 0
           else f'ended with status {result.returncode}')
    said = (result.stdout + result.stderr).decode(errors='replace').strip()
    raise RunFailed(f'{program} {how}' + (f': {said[-2000:]}' if said else ''))


def convert(binary, source_path, workdir, switches=()):
    script_path = workdir / 'converted.wrd'
    result = subprocess.run([binary, str(source_path), str(script_path), *switches],
                            capture_output=True, timeout=60)
    ended('lyraskein', result)
    return script_path.read_bytes()


def play(midi, script, workdir, display):
    """Plays midi with script as NAME.wrd beside it on the WRD display named
    by its timidity letter ('d' dumb tracer, 't' terminal); gives what the
    player wrote to its standard output."""
    home = workdir / 'home'
    home.mkdir(exist_ok=True)
    (home / '.asoundrc').write_text(ASOUNDRC)
    midi.save(str(workdir / 'song.mid'))
    (workdir / 'song.wrd').write_bytes(script)
    env = dict(os.environ, HOME=str(home))
    result = subprocess.run(TIMIDITY + [f'-W{display}', 'song.mid'], cwd=workdir, env=env,
                            capture_output=True, timeout=120)
    ended('timidity', result)
    return result.stdout


def convert_and_play(binary, midi, markers, source_path, display, report, switches=()):
    """The script converted from source_path (an event list or a MIDI file)
    with switches, and what the player wrote playing it beside a copy of midi
    with markers; times both in report."""
    with tempfile.TemporaryDirectory(prefix='lyraskein-player-') as tmp:
        workdir = pathlib.Path(tmp)
        started = time.monotonic()
        script = convert(binary, source_path, workdir, switches)
        converted = time.monotonic()
        output = play(with_markers(midi, markers), script, workdir, display)
        report.convert_seconds.append(converted - started)
        report.play_seconds.append(time.monotonic() - converted)
    return script, output


class Played:
    """One song converted and played: its name as the checks print it, the
    MIDI file, the beat markers planted in its copy, the script and what the
    player wrote."""

    def __init__(self, name, midi, markers, script, output):
        self.name, self.midi, self.markers = name, midi, markers
        self.script, self.output = script, output


def play_song(name, midi_path, event_list_path, binary, report, display, conversion,
              script_check=None):
    """Converts one song as conversion says and plays it on display ('d' the
    tracer, 't' the terminal) with a marker on every beat; runs script_check
    on the script. A Played, or None when the converter or the player failed
    (the failure is in report) or a MIDI file has no word to convert."""
    name = conversion.name(name)
    if conversion.from_midi and not expected_words(event_list_path.read_bytes(), conversion.layout()):
        # A MIDI file without a word has nothing to show: the converter ends
        # with the no-lyrics message (the end-to-end tests hold it to that).
        print(f'{name}: no word, nothing to convert; not played')
        return None
    midi = mido.MidiFile(str(midi_path))
    markers = beat_markers(beat_grid(midi))
    try:
        script, output = convert_and_play(
            binary, midi, markers, conversion.source(midi_path, event_list_path), display, report,
            conversion.converter_switches())
    except RunFailed as failure:
        report.fail(name, str(failure))
        print(f'{name}: FAILED')
        return None
    if script_check is not None:
        script_check(name, script, report)
    return Played(name, midi, markers, script, output)


# The player's clock, rewritten in place with a carriage return every second.
CLOCK = re.compile(rb'\r *\d+:\d\d')
MARKER = re.compile(rb'<<([^>]*)>>')
# What the player prints of its own once the song has played.
PLAYER_STATUS = re.compile(rb'Last \d+ MIDI events are ignored|Playing time: |Notes cut: '
                           rb'|Notes lost totally: ')


def between_markers(output):
    """[(label, bytes)]: the player's output cut at the markers, clock taken
    out; label is None for what came before the first marker, else the label
    of the marker the bytes follow."""
    parts = MARKER.split(CLOCK.sub(b'', output))
    cut = [(None, parts[0])]
    for i in range(1, len(parts), 2):
        cut.append((parts[i].decode(), parts[i + 1]))
    return cut


# ---------------------------------------------------------------- report

# Failures printed per song; the rest are counted.
SHOWN_FAILURES = 12


class Report:
    def __init__(self):
        self.failures = {}
        self.offsets = collections.Counter()
        self.words = 0
        self.songs = 0
        self.convert_seconds = []
        self.play_seconds = []

    def fail(self, song, message):
        self.failures.setdefault(song, []).append(message)

    def verdict(self, song):
        return 'FAILED' if song in self.failures else 'ok'

    def print_timing(self, started, counted):
        plays = self.play_seconds or [0.0]
        print(f'{self.songs} songs, {counted}; conversion at most '
              f'{max(self.convert_seconds, default=0.0):.3f} s, play {sum(plays) / len(plays):.2f} s '
              f'per song on average and {max(plays):.2f} s at most; '
              f'{time.monotonic() - started:.1f} s in all', flush=True)

    def print_failures(self):
        for song, messages in self.failures.items():
            print(f'FAILED {song}:', file=sys.stderr)
            for message in messages[:SHOWN_FAILURES]:
                print(f'  {message}', file=sys.stderr)
            if len(messages) > SHOWN_FAILURES:
                print(f'  ... and {len(messages) - SHOWN_FAILURES} more', file=sys.stderr)

    def finish(self, started, counted):
        """Prints the timing line and any failures; the check's exit status."""
        self.print_timing(started, counted)
        if not self.failures:
            return 0
        self.print_failures()
        return 1


def song_files(songs_dir, report):
    """[(name, midi path, event list path)] of the songs in songs_dir."""
    found = []
    for midi_path in sorted(list(songs_dir.glob('*.mid')) + list(songs_dir.glob('*.kar'))):
        event_list_path = midi_path.with_suffix('.txt')
        if not event_list_path.exists():
            report.fail(midi_path.name, 'no event list beside it')
            continue
        found.append((midi_path.name, midi_path, event_list_path))
    return found
