"""The words of a MIDI file as the converter shows them, for the checks that
read them from the song with mido."""

# The marks a karaoke syllable may open with: "/" a new line, "\\" or "<" a
# new verse.
MARKS = b'/\\<'


def own_backslash(text):
    """Whether text's last byte, a backslash, is a character of its own when
    read as Shift_JIS (5C is also the second byte of 表 95 5C)."""
    if len(text) < 2 or text[-2] < 0x80:
        return True
    at = 0
    while at < len(text) - 1:
        at += 2 if is_lead_byte(text[at]) and at + 1 < len(text) else 1
    return at == len(text) - 1


def is_lead_byte(byte):
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC


def end_marks_off(value):
    """A karaoke syllable without its end's marks: a line mark ("/" or
    "\\") before its trailing blanks goes with them, then a joining hyphen
    with the blanks after it ("show-" is "show", "Look -" is "Look ")."""
    core = value.rstrip(b' ')
    if core[-1:] == b'/' or (core[-1:] == b'\\' and own_backslash(core)):
        value = core = core[:-1]
    core = value.rstrip(b' ')
    if core[-1:] == b'-':
        value = core[:-1]
    return value


def shown_value(value):
    """The syllable as the script shows it: control bytes (CR, LF, NUL
    padding) never reach it, the line marks at its start and end and a
    joining hyphen come off, and player commands and long texts are not
    words."""
    value = bytes(byte for byte in value if byte >= 0x20)
    if value[:1] and value[:1] in MARKS:
        value = value[1:]
    if value[:1] in (b'@', b'^') or len(value) >= 30:
        return b''
    return end_marks_off(value)


def raw_text(message):
    # mido keeps meta texts as latin-1, which gives the bytes back unchanged.
    return message.text.encode('latin-1')


def chosen_words(midi):
    """[(tick, bytes)] of the words the converter takes from a MIDI file's
    tracks: the track and kind of event (lyric or text) with the most
    syllables that show, lyric events first on a tie, then the first track."""
    best, best_count = [], 0
    for track in midi.tracks:
        for kind in ('lyrics', 'text'):
            tick, found = 0, []
            for message in track:
                tick += message.time
                if message.type == kind:
                    found.append((tick, raw_text(message)))
            count = sum(1 for _, value in found if shown_value(value))
            if count > best_count:
                best, best_count = found, count
    return best


def xf_lyric_events(data):
    """[(tick, bytes)] of the lyric events in the karaoke chunk (XFKM) of an
    XF file's bytes, which mido does not read; None without the chunk."""
    at = data.find(b'XFKM')
    if at < 0:
        return None
    end = at + 8 + int.from_bytes(data[at + 4:at + 8], 'big')
    at += 8
    tick, events = 0, []

    def number():
        nonlocal at
        value = 0
        while True:
            byte = data[at]
            at += 1
            value = (value << 7) | (byte & 0x7F)
            if byte < 0x80:
                return value

    while at < end:
        tick += number()
        assert data[at] == 0xFF, 'the karaoke chunk holds meta events only'
        kind = data[at + 1]
        at += 2
        length = number()
        if kind == 0x05:
            events.append((tick, data[at:at + length]))
        at += length
    return events
