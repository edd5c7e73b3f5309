#!/usr/bin/env python3
"""Plays converted scripts on TiMidity++'s terminal WRD display and checks the
text screen at every beat.

Each song is converted and played as check_player.py does (markers on every
beat, words removed from the MIDI copy), but on the tty display (-Wt), which
draws the script with terminal control sequences. Its output, cut at the
markers, is fed to a terminal emulator that shows what a person sees
(terminal.py: pyte, honouring every attribute the player can send), and the
screen is taken after each beat's part. The same screen is built from the script alone: its lines
up to one without ';' are one step, the player's step of one beat, and
@LOCATE, the texts, @TCLS and (the script's older form) @SCROLL are carried
out on an empty screen. Then, at every beat:

- every line of the player's screen is the script's: a line that stayed while
  the script moved or cleared it (frozen), or one drawn over the remains of
  another (overwritten), differs;
- the script draws no text over another text of the same page: what the
  script clears before a new page, or leaves blank, is all it writes on;
- the word of the beat (from the event list) is what the script writes on
  that beat, and is visible on the player's screen where the script puts it;
- no text of the script reaches column 80, which the tty display's @TCLS
  leaves as it was: a character there would stay on the next page.

usage: check_screen.py --binary LYRASKEIN [--songs DIR]

Exit status: 0 every screen as the script says, 1 a screen differs (or a tool
is missing under CI=true), 77 skipped because TiMidity++, mido or pyte is
missing.
"""
import argparse
import codecs
import pathlib
import re
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.require(['mido', 'pyte'])

import pyte  # noqa: E402

import playback  # noqa: E402
import terminal  # noqa: E402
import synthetic  # noqa: E402
from playback import show  # noqa: E402

# The WRD text screen: 80 columns, 25 lines. The tty display clears all 25
# (ESC[25;1H) in @TCLS, so the emulator needs them too.
COLUMNS, LINES = 80, 25

# The last column a text may reach: @TCLS(1,1,80,25,0,32) clears columns 1
# to 79 on the tty display.
LAST_WRITTEN_COLUMN = 79

# Screens that differ, printed in full per song; the rest are counted.
SHOWN_SCREENS = 2


# ---------------------------------------------------------------- the script

COMMAND = re.compile(rb'@([A-Z]+)\(([^)]*)\)')


def script_steps(script):
    """The script cut into the player's steps: [[(kind, value)]], kind
    'command' with (name, [numbers]), 'text' with the bytes of one line, its
    ';' taken off, or 'newline'. A line without ';' at its end ends a step,
    and a text line without it also ends its screen line: the player writes
    a newline after it."""
    steps, current = [], []
    lines = script.split(b'\r\n')
    if lines and lines[-1] == b'':
        lines.pop()
    for line in lines:
        goes_on = line.endswith(b';')
        body = line[:-1] if goes_on else line
        command = COMMAND.fullmatch(body) if body.startswith(b'@') else None
        if command is not None:
            numbers = [int(n) for n in re.split(rb'[;,]', command.group(2)) if n.strip()]
            current.append(('command', (command.group(1).decode(), numbers)))
        else:
            current.append(('text', body))
            if not goes_on:
                current.append(('newline', None))
        if not goes_on:
            steps.append(current)
            current = []
    if current:
        steps.append(current)
    return steps


def new_screen():
    # Read as a person sees it: a text the player hides shows nothing.
    return terminal.TerminalScreen(COLUMNS, LINES)


class ScriptScreen:
    """The screen as the script describes it, step by step. The emulator's
    screen serves as the grid, so that both sides place a double-byte
    character in two columns and wrap at the 80th alike; what is drawn where
    comes from the script alone."""

    def __init__(self, encoding):
        self.screen = new_screen()
        self.encoding = encoding
        self.unknown = set()
        self.overdrawn = []

    def run(self, step):
        """Carries out one step; gives [(line, column, bytes, text)] of the
        texts it wrote, with the place each starts at (from 1) and text the
        bytes read in the script's character set."""
        written, pending, start = [], b'', None
        for kind, value in step + [('end', None)]:
            if kind == 'text':
                if start is None:
                    start = (self.screen.cursor.y + 1, self.screen.cursor.x + 1)
                # A text cut into several lines is one text; join it before
                # reading it, so a character cut between two lines (which the
                # player joins) is read whole.
                pending += value
                continue
            if pending:
                text = pending.decode(self.encoding, errors='replace')
                self.draw(text)
                written.append((*start, pending, text))
            pending, start = b'', None
            if kind == 'newline':
                self.screen.linefeed()
            elif kind == 'command':
                self.command(*value)
        return written

    def draw(self, text):
        """Draws text at the cursor, and notes in overdrawn each screen line
        where it replaced a character other than a blank: the remains of the
        text there would show beside it, or half a double-byte character."""
        first = self.screen.cursor.y
        last = min(LINES, first + len(text) * 2 // COLUMNS + 2)
        before = [cells_of(self.screen, y) for y in range(first, last)]
        self.screen.draw(text)
        for y, old in zip(range(first, last), before):
            new = cells_of(self.screen, y)
            if any(o not in (' ', '') and o != n for o, n in zip(old, new)):
                self.overdrawn.append((y + 1, ''.join(old).rstrip(), text))

    def command(self, name, numbers):
        if name == 'LOCATE':
            line, column = numbers
            self.screen.cursor_position(line, column)
        elif name == 'TCLS':
            left, top, right, bottom, _, char = numbers
            for y in range(top - 1, min(bottom, LINES)):
                for x in range(left - 1, min(right, COLUMNS)):
                    self.screen.buffer[y][x] = self.screen.default_char._replace(data=chr(char))
        elif name == 'SCROLL':
            # The script's older form: @SCROLL(1,1,80,5,0) moved the whole
            # text up one line, and the script wrote on at line 24.
            y, x = self.screen.cursor.y, self.screen.cursor.x
            self.screen.cursor_position(LINES, 1)
            self.screen.index()
            self.screen.cursor_position(y + 1, x + 1)
        elif name != 'WMODE':
            self.unknown.add(name)


# ---------------------------------------------------------------- the player

class PlayerScreen:
    """What the player's tty display shows, fed its output a beat at a time."""

    def __init__(self, encoding):
        self.screen = new_screen()
        self.stream = pyte.Stream(self.screen)
        # The tty display writes the script's bytes as they are (the player
        # is told --output-charset=nocnv), and a terminal shows them in its
        # own character set: the script's, here. pyte takes text, so the
        # output is read in that set first, and pyte, which places characters
        # by their Unicode width, then gives each wide character two columns
        # and each half-width katakana one, as the text screen does. The
        # decoder carries a lead byte over to the next part, should a marker
        # come between the bytes of a character.
        self.decoder = codecs.getincrementaldecoder(encoding)(errors='replace')

    def feed(self, output):
        kept = b''.join(line for line in output.splitlines(keepends=True)
                        if not playback.PLAYER_STATUS.match(line))
        self.stream.feed(self.decoder.decode(kept))


def cells_of(screen, y):
    return [terminal.seen(screen.buffer[y][x])[0] for x in range(COLUMNS)]


def lines_of(screen):
    """The screen's lines as text, blanks at their ends taken off. A double-
    byte character's second column holds ''; where a character has been
    drawn over the first column only, the second shows as '?'."""
    lines = []
    for y in range(LINES):
        row, text, wide = screen.buffer[y], '', False
        for x in range(COLUMNS):
            data = terminal.seen(row[x])[0]
            text += data if data or wide else '?'
            wide = bool(data) and pyte.screens.wcwidth(data[0]) == 2
        lines.append(text.rstrip())
    return lines


def text_at(screen, line, column, length):
    """length characters read on screen from (line, column) on, wrapping at
    the end of a line."""
    found = ''
    y, x = line - 1, column - 1
    while len(found) < length and y < LINES:
        # The second column of a double-byte character holds ''.
        found += terminal.seen(screen.buffer[y][x])[0]
        x += 1
        if x == COLUMNS:
            y, x = y + 1, 0
    return found


# ---------------------------------------------------------------- checks

class Tally:
    """Figures: screens taken, screens that differ from the script, lines
    that differ, frozen (unchanged this beat) or overwritten (changed, but
    not to what the script says), texts the script draws over others on
    the same page, and words not visible on their beat."""

    def __init__(self):
        self.screens = 0
        self.wrong_screens = 0
        self.frozen = 0
        self.overwritten = 0
        self.drawn_over = 0
        self.missing_words = 0
        self.column_80 = 0

    def add(self, other):
        for key, value in vars(other).items():
            setattr(self, key, getattr(self, key) + value)

    def __str__(self):
        return (f'{self.screens} screens, {self.wrong_screens} differ ({self.frozen} frozen '
                f'lines, {self.overwritten} overwritten), {self.drawn_over} texts drawn over '
                f'others, {self.missing_words} words not visible, {self.column_80} texts '
                f'into column 80')


def screen_difference(want, got, before, tally):
    """The lines of a screen that differ, as text; counts them in tally."""
    out = []
    for number, (w, g, b) in enumerate(zip(want, got, before), start=1):
        if w == g:
            continue
        if g == b:
            kind, tally.frozen = 'frozen', tally.frozen + 1
        else:
            kind, tally.overwritten = 'overwritten', tally.overwritten + 1
        out.append(f'    line {number:2} ({kind}): shows {g!r}\n'
                   f'              script says {w!r}')
    return out


def word_failure(word, label, written, screen):
    """Why word, due on label, is not on screen as the step wrote it; None
    when it is."""
    texts = [raw for _, _, raw, _ in written]
    if not playback.made_of(word, texts):
        return (f'word {show(word)} due on {label}: the script writes '
                f'{", ".join(show(t) for t in texts) or "nothing"} there')
    hidden = [f'{text!r} at {line};{column} shows {text_at(screen, line, column, len(text))!r}'
              for line, column, _, text in written
              if text_at(screen, line, column, len(text)) != text]
    if hidden:
        return f'word {show(word)} due on {label} is not visible: ' + ', '.join(hidden)
    return None


def text_width(text):
    """The columns text takes on the screen, as the emulator places it."""
    return sum(max(0, pyte.screens.wcwidth(char)) for char in text)


def column_80_failures(label, written, tally):
    """Texts of the step that reach column 80, or run past it onto the next
    line."""
    failures = []
    for line, column, _, text in written:
        last = column - 1 + text_width(text)
        if last > LAST_WRITTEN_COLUMN:
            tally.column_80 += 1
            failures.append(f'on {label} the script writes {text!r} at {line};{column}, '
                            f'up to column {last}: past column {LAST_WRITTEN_COLUMN}')
    return failures


def script_encoding(script, declared=None):
    """The character set a script's texts are in: the song's own where it
    says, else UTF-8 where the whole script is UTF-8 with some character of
    several bytes, else Shift_JIS (cp932)."""
    if declared:
        return declared
    try:
        script.decode('utf-8')
    except UnicodeDecodeError:
        return 'cp932'
    return 'utf-8' if any(byte >= 0x80 for byte in script) else 'cp932'


def compare_screens(steps, shown, labels, words, tally, encoding):
    """Walks the beats: runs the script's step and feeds the player's part
    for each; gives the failures, screens that differ first."""
    model, player = ScriptScreen(encoding), PlayerScreen(encoding)
    screens, drawn_over, word_failures, edge = [], [], [], []
    before = lines_of(player.screen)
    for index, label in enumerate(labels):
        written = model.run(steps[index]) if index < len(steps) else []
        player.feed(shown[label])
        got = lines_of(player.screen)
        tally.screens += 1
        difference = screen_difference(lines_of(model.screen), got, before, tally)
        if difference:
            tally.wrong_screens += 1
            screens.append(f'screen of {label} differs from the script:\n' + '\n'.join(difference))
        for line, old, text in model.overdrawn:
            drawn_over.append(f'on {label} the script draws {text!r} over line {line}, '
                              f'which held {old!r}')
        tally.drawn_over += len(model.overdrawn)
        model.overdrawn.clear()
        edge += column_80_failures(label, written, tally)
        failure = label in words and word_failure(words[label], label, written, player.screen)
        if failure:
            tally.missing_words += 1
            word_failures.append(failure)
        before = got
    if len(screens) > SHOWN_SCREENS:
        screens[SHOWN_SCREENS:] = [f'... and {len(screens) - SHOWN_SCREENS} more screens differ']
    unknown = [f'the script uses {", ".join(sorted(model.unknown))}, which this check does not know'
               ] if model.unknown else []
    if len(drawn_over) > SHOWN_SCREENS:
        drawn_over[SHOWN_SCREENS:] = [f'... and {len(drawn_over) - SHOWN_SCREENS} more texts '
                                      'drawn over others']
    if len(edge) > SHOWN_SCREENS:
        edge[SHOWN_SCREENS:] = [f'... and {len(edge) - SHOWN_SCREENS} more texts into column 80']
    return unknown + screens + drawn_over + edge + word_failures


def check_song(name, midi_path, event_list_path, binary, report, tally, script_check=None,
               conversion=playback.Conversion(), encoding=None):
    played = playback.play_song(name, midi_path, event_list_path, binary, report, 't',
                                conversion, script_check)
    if played is None:
        return
    name, markers, script, output = played.name, played.markers, played.script, played.output
    words = {playback.beat_label(*key): text
             for key, text in playback.expected_words(event_list_path.read_bytes(),
                                                      conversion.layout()).items()}
    steps = script_steps(script)
    labels = [label for _, label in markers]
    if len(steps) > len(labels):
        report.fail(name, f'the script has {len(steps)} steps for {len(labels)} beats')
    shown = {label: b'' for label in labels}
    # Once the song has played, the player reports its time and the display
    # ends with a newline of its own, which the script has no part in.
    output = output.split(b'Playing time: ')[0]
    for label, part in playback.between_markers(output):
        if label in shown:
            shown[label] += part
    song = Tally()
    for failure in compare_screens(steps, shown, labels, words, song,
                                   script_encoding(script, encoding)):
        report.fail(name, failure)
    tally.add(song)
    report.songs += 1
    report.words += len(words)
    pages = 1 + sum(1 for step in steps for kind, value in step
                    if kind == 'command' and value[0] == 'TCLS')
    print(f'{name}: {len(words)} words, {pages} pages, {song}; '
          f'played in {report.play_seconds[-1]:.2f} s, {report.verdict(name)}')


def check_meter_page_break_script(name, script, report):
    # The song is there to start a new page on the beat where the meter
    # changes; make sure it still does.
    together = re.search(rb'@TCLS\([^)]*\);\r\n@WMODE\(\d+\);|@WMODE\(\d+\);\r\n@TCLS\(', script)
    if together is None:
        report.fail(name, 'no new page starts where the meter changes')


def check_pages_script(name, script, report):
    # A new page at least, or the check would prove less than it says.
    if b'@TCLS(' not in script and b'@SCROLL(' not in script:
        report.fail(name, 'the screen never fills; the song is there to fill it')


def check_hyphen_edge_script(name, script, report):
    # The song is there to break a word where its hyphen would reach column
    # 80; make sure a word is still broken there, one text earlier.
    if b'\r\nxx-\r\n' not in script:
        report.fail(name, 'the line no longer breaks before the text ending in column 79')


SCRIPT_CHECKS = {'meter_page_break': check_meter_page_break_script,
                 'long_latin': check_pages_script, 'shift_jis_pages': check_pages_script,
                 'hyphen_edge': check_hyphen_edge_script}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--songs', help='directory of NAME.mid or NAME.kar with NAME.txt')
    parser.add_argument('--xf', help='directory of XF files NAME.mid with NAME.txt, played from '
                                     'the MIDI file')
    args = parser.parse_args()
    report, tally = playback.Report(), Tally()
    started = time.monotonic()
    try:
        if args.songs:
            for name, midi_path, event_list_path in playback.song_files(pathlib.Path(args.songs),
                                                                         report):
                for conversion in playback.BUNDLED_CONVERSIONS:
                    check_song(name, midi_path, event_list_path, args.binary, report, tally,
                               conversion=conversion)
        if args.xf:
            for name, midi_path, event_list_path in playback.song_files(pathlib.Path(args.xf), report):
                check_song(name, midi_path, event_list_path, args.binary, report, tally,
                           conversion=playback.Conversion(from_midi=True))
        with tempfile.TemporaryDirectory(prefix='lyraskein-songs-') as tmp:
            for make in synthetic.SCREEN_SONGS:
                song = make()
                midi_path, event_list_path = synthetic.write(song, pathlib.Path(tmp))
                check_song(song.name, midi_path, event_list_path, args.binary, report, tally,
                           SCRIPT_CHECKS.get(song.name),
                           playback.Conversion(switches=song.switches), song.encoding)
    except playback.RunFailed as failure:
        report.fail('screen', str(failure))
    return report.finish(started, f'{report.words} words, {tally}')


if __name__ == '__main__':
    sys.exit(main())
