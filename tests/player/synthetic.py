"""Synthetic songs for the player check: each one is written both as a Standard
MIDI File and as the event list a sequencer would export for it, from the same
bar plan, so the two agree by construction and no exporter is needed.

A bar plan is a list of Bar(numerator, denominator, words), where words maps a
beat (from 1) to the values placed on it, in order. Values are bytes: they go
into the MIDI meta events and the event list unchanged (Shift_JIS where the
song is Japanese).
"""
from dataclasses import dataclass, field

import mido

TICKS_PER_BEAT = 480

# Event kinds as the sequencer names them, in Shift_JIS.
KIND_SIGNATURE = '拍子記号'.encode('cp932')
KIND_LYRIC = '歌詞'.encode('cp932')
KIND_TEXT = 'ﾃｷｽﾄ'.encode('cp932')
KIND_NOTE = 'ﾉｰﾄ'.encode('cp932')
HEADER = 'No.\tTr\tCh\t位置\tイベント\tGate\t値'.encode('cp932')


@dataclass
class Bar:
    numerator: int
    denominator: int
    words: dict = field(default_factory=dict)


@dataclass
class Song:
    name: str
    bars: list
    text_events: bool = False  # words as text events rather than lyric events
    switches: tuple = ()  # the converter's switches, such as ('/kar',)
    encoding: str = None  # the words' character set (a Python codec) where not Shift_JIS or UTF-8


def var_len(value):
    """A MIDI variable-length number."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def beat_ticks(denominator):
    return TICKS_PER_BEAT * 4 // denominator


def _timeline(song):
    """(tick, order, kind, payload) for every event of the song, in time order."""
    events = []
    tick = 0
    previous = None
    for number, bar in enumerate(song.bars, start=1):
        if (bar.numerator, bar.denominator) != previous:
            events.append((tick, 0, 'signature', (number, 1, bar)))
            previous = (bar.numerator, bar.denominator)
        step = beat_ticks(bar.denominator)
        # One short note per beat, so the song sounds and lasts to its end.
        for beat in range(1, bar.numerator + 1):
            start = tick + (beat - 1) * step
            events.append((start, 2, 'note', (number, beat, 0)))
            for value in bar.words.get(beat, []):
                events.append((start, 1, 'word', (number, beat, value)))
        tick += bar.numerator * step
    events.sort(key=lambda e: (e[0], e[1]))
    return events, tick


def midi_file(song):
    events, end = _timeline(song)
    meta = mido.MidiTrack()
    voice = mido.MidiTrack()
    meta.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    last = {id(meta): 0, id(voice): 0}

    def put(track, message, tick):
        track.append(message.copy(time=tick - last[id(track)]))
        last[id(track)] = tick

    for tick, _, kind, payload in events:
        if kind == 'signature':
            bar = payload[2]
            put(meta, mido.MetaMessage('time_signature', numerator=bar.numerator,
                                       denominator=bar.denominator), tick)
        elif kind == 'word':
            # mido keeps meta text as latin-1, which carries the bytes unchanged.
            text = payload[2].decode('latin-1')
            put(voice, mido.MetaMessage('text' if song.text_events else 'lyrics', text=text), tick)
        else:
            put(voice, mido.Message('note_on', note=60, velocity=80), tick)
            put(voice, mido.Message('note_off', note=60, velocity=0), tick + 60)
    put(meta, mido.MetaMessage('end_of_track'), end)
    put(voice, mido.MetaMessage('end_of_track'), end)
    midi = mido.MidiFile(ticks_per_beat=TICKS_PER_BEAT)
    midi.tracks.extend([meta, voice])
    return midi


def event_list(song):
    """The song's event list: tab-separated, Shift_JIS, CR LF."""
    events, _ = _timeline(song)
    lines = [HEADER]
    for number, (_, _, kind, (measure, beat, payload)) in enumerate(events, start=1):
        position = f'{measure:05d}:{beat:02d}:000'.encode()
        if kind == 'signature':
            fields = [b'1', b'--', KIND_SIGNATURE, b'',
                      f'{payload.numerator}/{payload.denominator} 24 8'.encode()]
        elif kind == 'word':
            fields = [b'2', b'--', KIND_TEXT if song.text_events else KIND_LYRIC, b'', payload]
        else:
            fields = [b'2', b'1', KIND_NOTE, b'80', b'60']
        lines.append(b'\t'.join([str(number).encode()] + fields[:2] + [position] + fields[2:]))
    return b'\r\n'.join(lines) + b'\r\n'


def write(song, directory):
    """Writes NAME.mid and NAME.txt into directory; gives their paths."""
    midi_path = directory / f'{song.name}.mid'
    list_path = directory / f'{song.name}.txt'
    midi_file(song).save(str(midi_path))
    list_path.write_bytes(event_list(song))
    return midi_path, list_path


# ---------------------------------------------------------------- the songs

def _sjis(text):
    return text.encode('cp932')


def odd_meters():
    """5/4 with a wordless intro, a move to 7/4 on a bar without words, a
    pickup in 3/4 and a move back to 5/4 on a bar with words."""
    bars = [Bar(5, 4) for _ in range(3)]
    bars += [Bar(5, 4, {1: [b'Five '], 3: [b'beats '], 5: [b'here ']}),
             Bar(5, 4, {2: [b'and '], 4: [b'there ']}),
             Bar(7, 4),
             Bar(7, 4, {1: [b'Sev'], 2: [b'en '], 7: [b'last ']}),
             Bar(7, 4, {3: [b'beat ']}),
             Bar(3, 4),
             Bar(3, 4, {3: [b'up ']}),
             Bar(3, 4, {1: [b'beat ']}),
             Bar(5, 4, {1: [b'then '], 5: [b'end']}),
             Bar(5, 4)]
    return Song('odd_meters', bars)


def seven_eight():
    """7/8 from the first bar, two bars of intro, 5/8 on a bar without words."""
    bars = [Bar(7, 8), Bar(7, 8),
            Bar(7, 8, {1: [b'one '], 3: [b'two '], 5: [b'three '], 7: [b'four ']}),
            Bar(5, 8),
            Bar(5, 8, {2: [b'five '], 5: [b'six ']}),
            Bar(7, 8, {7: [b'seven']}),
            Bar(7, 8)]
    return Song('seven_eight', bars)


def six_eight():
    """6/8 from the first bar, words from its first beat."""
    bars = [Bar(6, 8, {1: [b'Row, '], 4: [b'row, ']}),
            Bar(6, 8, {1: [b'row '], 3: [b'your '], 6: [b'boat ']}),
            Bar(6, 8, {1: [b'Gent'], 2: [b'ly '], 3: [b'down '], 4: [b'the '], 5: [b'stre'],
                       6: [b'am ']}),
            Bar(6, 8, {2: [b'Mer'], 3: [b'ri'], 4: [b'ly, ']}),
            Bar(6, 8)]
    return Song('six_eight', bars)


def shift_jis():
    """Japanese words: a katakana whose trail byte is a letter (ア, 83 41) at
    a line break before a Latin word, trail bytes 5C, half-width katakana,
    syllables joined on one beat, and values the converter drops."""
    wide = _sjis('あ' * 14) + b'x'  # 29 bytes: kept, and it widens the reserve
    # 29 + 18 + 2 bytes bring the column past the wrap limit right after ア.
    bars = [Bar(4, 4, {1: [wide], 2: [_sjis('さくら' * 3)], 3: [_sjis('ア')],
                       4: [b'Latin ']}),
            Bar(4, 4, {1: [_sjis('ソ'), _sjis('表')], 2: [_sjis('ﾊﾝｶｸ')], 3: [b'@WMODE(11)'],
                       4: [_sjis('能'), b'^x']}),
            Bar(4, 4, {1: [_sjis('あ' * 15)], 2: [_sjis('終')], 4: [_sjis('り')]}),
            Bar(4, 4)]
    return Song('shift_jis', bars)


LATIN = [b'Antidisestablishmentaria', b'nism ', b'Wander', b'lust ', b'and ', b'long',
         b'ing ', b'for ', b'the ', b'moun', b'tains ', b'Supercalifragilistic',
         b'expialidocious ', b'weht;', b'Incomprehensi', b'bilities ', b'sing', b'ing ']


def long_latin():
    """Text events in 4/4 with long Latin words: the lines wrap, break inside
    words (hyphens) and pass the 24th screen line (new pages)."""
    bars, word = [], 0
    for number in range(1, 91):
        if number % 5 == 0:
            bars.append(Bar(4, 4))
            continue
        words = {}
        for beat in range(1, 5):
            words[beat] = [LATIN[word % len(LATIN)]]
            word += 1
        bars.append(Bar(4, 4, words))
    bars.append(Bar(4, 4))
    return Song('long_latin', bars, text_events=True)


def denominator_changes():
    """The denominator changes ten times, both ways between sixteenths, eighths,
    quarters and halves, with words on every bar and on the first beat right
    after each change."""
    meters = [(4, 4), (6, 8), (2, 2), (3, 8), (4, 4), (2, 2), (6, 8), (3, 4), (5, 16), (4, 2),
              (4, 4)]
    bars, letter = [], ord('a')
    for numerator, denominator in meters:
        for beats in ([1, numerator], [2]):
            words = {beat: [bytes([letter + i]) + b' '] for i, beat in enumerate(beats)}
            letter += len(beats)
            if letter > ord('z') - 2:
                letter = ord('A')
            bars.append(Bar(numerator, denominator, words))
    bars.append(Bar(4, 4))
    return Song('denominator_changes', bars)


# A syllable of 29 bytes, the longest the converter keeps.
def _latin_syllable(number):
    return (b'Syllable%02d' % number).ljust(28, b'o') + b' '


def _wide_syllable():
    # One byte, then fourteen double-byte characters.
    return b'x' + _sjis('あ' * 14)


LONG_BEATS = [
    # Nine syllables: 261 bytes, just over a line.
    [_latin_syllable(n) for n in range(9)],
    # Twenty: 580 bytes, three lines. Byte 249 (from 0) is a lead byte, so a
    # line of 250 bytes of text would split a character...
    [_wide_syllable() for _ in range(20)],
    [_latin_syllable(n) for n in range(20)],
    # ... and here byte 248 is, so a line of 249 bytes of text and its ';'
    # would.
    [b'y'] + [_wide_syllable() for _ in range(20)],
]
# Lines of the long beats that the script must continue with ';'.
LONG_BEAT_CUTS = sum((len(b''.join(beat)) - 1) // 250 for beat in LONG_BEATS)


def long_beats():
    """Beats joining enough syllables to pass 250 bytes, Latin and Shift_JIS,
    each with words on the beats before and after it."""
    bars = [Bar(4, 4, {1: [b'Here '], 2: LONG_BEATS[0], 3: [b'and '], 4: [b'on ']}),
            Bar(4, 4, {1: [b'next '], 3: [_sjis('うた')]}),
            Bar(4, 4, {1: LONG_BEATS[1], 2: [_sjis('あと')], 4: [b'then ']}),
            Bar(3, 4, {1: [b'three '], 3: LONG_BEATS[2]}),
            Bar(3, 4, {1: LONG_BEATS[3], 2: [b'the '], 3: [b'end']}),
            Bar(3, 4)]
    return Song('long_beats', bars)


# Japanese syllables: hiragana, katakana with trail bytes 5C (ソ, 表, 能) and
# 41 (ア), half-width katakana, one syllable ending in a Latin letter.
JAPANESE = ['さ', 'くら ', 'ソ', '表', 'ﾊﾝｶｸ', 'ア', '能', 'ゆめ', 'の', 'そら ', 'みzu', 'ﾐｽﾞ ', 'ひかり ', 'ね']


def shift_jis_pages():
    """Japanese lyrics over four pages, no two alike line for line: the screen
    fills three times."""
    bars, syllable = [], 0
    for number in range(1, 221):
        words = {}
        for beat in range(1, 5):
            words[beat] = [_sjis(JAPANESE[syllable % len(JAPANESE)] * 2)]
            syllable += 1
        bars.append(Bar(4, 4, words))
    bars.append(Bar(4, 4))
    return Song('shift_jis_pages', bars)


# Meters of at least three beats, the denominator changing at every bar.
PAGE_METERS = [(4, 4), (6, 8), (3, 4), (3, 8), (3, 2)]


def meter_page_break():
    """Every bar fills one screen line: three 20-byte syllables pass the 58
    columns that a 20-byte first-beat syllable leaves free, two do not. So a
    new page starts on the first beat of bars 25 and 49, where the meter
    changes too (3/8 to 3/2, 3/4 to 3/8)."""
    bars = []
    for number in range(1, 61):
        numerator, denominator = PAGE_METERS[(number - 1) % len(PAGE_METERS)]
        words = {beat: [(b'Bar%02d-%d' % (number, beat)).ljust(19, b'x') + b' ']
                 for beat in range(1, 4)}
        bars.append(Bar(numerator, denominator, words))
    bars.append(Bar(4, 4))
    return Song('meter_page_break', bars)


def hyphen_edge():
    """A word whose line break falls in column 79: "ab" on the first beat
    leaves the wrap limit at 76, 29 + 29 + 2 letters end in column 62, and
    17 more would end in column 79 with the word going on after them, so
    their hyphen would stand in column 80, which the clear of a new page
    leaves standing."""
    bars = [Bar(6, 4, {1: [b'ab'], 2: [b'x' * 29], 3: [b'x' * 29], 4: [b'xx'], 5: [b'y' * 17],
                       6: [b'zz']}),
            Bar(4, 4)]
    return Song('hyphen_edge', bars)


def own_lines():
    """Lyrics in their own lines (/kar): new lines (/) and verses (\\) at the
    start of beats and inside them, a mark before a command and before a
    30-byte value, over several pages, so that pages start on a beat's
    first syllable and inside a beat."""
    bars = []
    for number in range(1, 41):
        verse = b'\\' if number % 4 == 1 else b'/'
        bars.append(Bar(4, 4, {1: [verse + b'Bar%02d ' % number],
                               2: [b'moves ', b'/along '],
                               3: [b'then ', b'/@WMODE(5)', b'/' + b'y' * 29],
                               4: [b'rests, ', b'/and ']}))
    bars.append(Bar(4, 4))
    return Song('own_lines', bars, switches=('/kar',))


def syllable_song(name, syllables, encoding, codec=None):
    """One syllable a beat in 4/4 after an empty bar, in encoding; '|' starts
    a new bar."""
    bars, words, beat = [Bar(4, 4)], {}, 1
    for syllable in syllables:
        if syllable == '|' or beat > 4:
            bars.append(Bar(4, 4, words))
            words, beat = {}, 1
            if syllable == '|':
                continue
        words[beat] = [syllable.encode(encoding)]
        beat += 1
    bars += [Bar(4, 4, words), Bar(4, 4)]
    return Song(name, bars, encoding=codec)


# A short French verse with CP1252's own characters (the apostrophe 92, oe 9C)
# and Latin-1's (e acute, guillemets).
ETE = ['L’é', 'té ', 's’en ', 'va, ', '|', 'dé', 'jà ', 'l’au', 'tomne ', '|',
       'chan', 'te « a', 'dieu » ', '|', 'à ', 'nos ', 'cœurs ', 'las.']

# "Sakura sakura", a traditional song: kana and kanji, two columns each.
SAKURA = ['さ', 'く', 'ら ', '|', 'さ', 'く', 'ら ', '|', 'や', 'よ', 'い', 'の', '空', 'は ',
          '|', '見', 'わ', 'た', 'す', '限', 'り ', '|', 'か', 'す', 'み', 'か', '雲', 'か ',
          '|', '匂', 'い', 'ぞ', '出', 'ず', 'る ', '|', 'い', 'ざ', 'や ', '|', 'い', 'ざ',
          'や ', '|', '見', 'に', 'ゆ', 'か', 'ん']


def ete_cp1252():
    return syllable_song('ete_cp1252', ETE, 'cp1252', codec='cp1252')


def ete_utf8():
    return syllable_song('ete_utf8', ETE, 'utf-8')


def sakura_sjis():
    return syllable_song('sakura_sjis', SAKURA, 'cp932')


def sakura_utf8():
    return syllable_song('sakura_utf8', SAKURA, 'utf-8')


# Words typed as notation programs type them: a hyphen joins a word's
# syllables ("Twin-" "kle"), a blank before it ends the word ("Look -"), a
# lone one holds the note before it; and a line mark at a syllable's end.
JOINED = ['Twin-', 'kle ', 'twin-', 'kle ', '|', 'lit-', 'tle ', 'star/ ', '|', 'How ', 'I ',
          'won-', 'der ', '|', '-', 'Look -', 'at -', 'this -', '|', 'face\\', '-',
          'show-', 'ing ', '|', 'you ', 're-do']


def joined_words():
    song = syllable_song('joined_words', JOINED, 'ascii')
    song.switches = ('/kar',)
    return song


ENCODING_SONGS = [ete_cp1252, ete_utf8, sakura_sjis, sakura_utf8]

# Songs checked beat by beat in words_on_beat.
BEAT_SONGS = [odd_meters, seven_eight, six_eight, shift_jis, long_latin, long_beats,
              own_lines, joined_words] + ENCODING_SONGS
# Songs whose screens are checked, beside the bundled ones: several pages each,
# or words in another character set.
# (long_beats is not among them: a beat wider than the screen wraps over the
# lines below it, which the script then writes the next beats on.)
SCREEN_SONGS = [long_latin, shift_jis_pages, meter_page_break, own_lines,
                hyphen_edge] + ENCODING_SONGS
