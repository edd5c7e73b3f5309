"""The words of a MIDI file as the converter shows them, for the checks that
read them from the song with mido."""

# The marks a karaoke syllable may open with: "/" a new line, "\\" or "<" a
# new verse.
MARKS = b'/\\<'


def shown_value(value):
    """The syllable as the script shows it: control bytes (CR, LF, NUL
    padding) never reach it, a line mark comes off, and player commands and
    long texts are not words."""
    value = bytes(byte for byte in value if byte >= 0x20)
    if value[:1] and value[:1] in MARKS:
        value = value[1:]
    if value[:1] in (b'@', b'^') or len(value) >= 30:
        return b''
    return value


def raw_text(message):
    # mido keeps meta texts as latin-1, which gives the bytes back unchanged.
    return message.text.encode('latin-1')
