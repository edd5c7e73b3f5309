"""A terminal emulator that shows what a person sees.

pyte keeps each cell's character and colour but passes over some of the
attributes a real terminal honours: SGR 8 (conceal) above all, which xterm,
VTE (GNOME Terminal) and tmux keep in force, colours included, until SGR 0 or
28. A screen read through plain pyte shows text that a person does not see.
This screen tracks every attribute the player can send (the tty display sends
@COLOR(1) to @COLOR(15) as raw attributes) and reads each cell as a person
would: a concealed cell has no ink, and a cell drawn with any attribute but a
colour says so in its look ('red+bold'), so that it never passes for a word in
its colour.

Attributes that pyte keeps itself (bold 1, underline 4, reverse 7 and their
ends) are read from its cells; the others (dim 2, blink 5 and 6, conceal 8,
and their ends 22, 25, 28) ride on the cell's foreground name, as in
'red+conceal', since pyte copies the cursor's attributes into every cell it
draws or erases.
"""
import pyte

COLUMNS, LINES = 80, 25

# Attributes pyte does not keep: the code that sets each, and those that end it.
_EXTRA_ON = {2: 'dim', 5: 'blink', 6: 'blink', 8: 'conceal'}
_EXTRA_OFF = {22: ('dim',), 25: ('blink',), 28: ('conceal',)}
# Of those, the codes pyte would not take (22 also ends its bold).
_PYTE_UNKNOWN = {25, 28}


def base_color(fg):
    return fg.split('+')[0]


class TerminalScreen(pyte.Screen):
    """An 80x25 terminal whose cells read as a person sees them. Counts the
    times its whole text moves up a line (scrolls)."""

    def __init__(self, columns=COLUMNS, lines=LINES):
        super().__init__(columns, lines)
        # A terminal's output processing (onlcr) makes each newline of the
        # player a carriage return and a line feed; the output here went to
        # a pipe, so the emulator does it.
        self.set_mode(pyte.modes.LNM)
        self.extra = set()
        self.scrolls = 0

    def select_graphic_rendition(self, *attrs):
        for attr in attrs or (0,):
            if attr == 0:
                self.extra.clear()
            elif attr in _EXTRA_ON:
                self.extra.add(_EXTRA_ON[attr])
            elif attr in _EXTRA_OFF:
                self.extra.difference_update(_EXTRA_OFF[attr])
        known = [attr for attr in attrs if attr not in _EXTRA_ON and attr not in _PYTE_UNKNOWN]
        if attrs and not known:
            known = None  # nothing for pyte: its attributes stay as they are
        if known is not None:
            super().select_graphic_rendition(*known)
        fg = base_color(self.cursor.attrs.fg)
        fg = '+'.join([fg] + sorted(self.extra))
        self.cursor.attrs = self.cursor.attrs._replace(fg=fg)

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.cursor.y == bottom:
            self.scrolls += 1
        super().index()

    def seen(self, y, x):
        return seen(self.buffer[y][x])


def seen(cell):
    """(character, look) of a cell as a person sees it: no character (' ')
    where it shows no ink; the look is its colour, with every other
    attribute in force after a '+' ('default' for a blank, unless it has a
    background). A double-width character's second cell stays ''."""
    parts = cell.fg.split('+')
    flags = set(parts[1:])
    for name in ('bold', 'underscore', 'reverse', 'italics', 'strikethrough'):
        if getattr(cell, name, False):
            flags.add(name)
    char = cell.data
    if 'conceal' in flags:
        char = ' '
    elif 'reverse' in flags and char == ' ':
        char = '\u2588'  # a block of the text's colour: ink all the same
    if 'conceal' in flags or char == ' ':
        # Nothing drawn: only a background would show.
        return char, 'default' if cell.bg == 'default' else 'on ' + cell.bg
    return char, '+'.join([parts[0]] + sorted(flags))


def color_name(number):
    """The look of a cell drawn in @COLOR(number), 0 or 30 to 37, and
    nothing else."""
    return 'default' if number == 0 else pyte.graphics.FG_ANSI[number]
