"""TiMidity++'s X WRD window as a person sees it: a script played in the X
display (-Wx) on a virtual screen (Xvfb), paced in real time by a JACK server
on its dummy driver, the window captured (xwd) about every 0.1 s and read as
80x25 cells of 8x16 pixels: for each cell, whether it has ink and its colour.

Each play has an X server and a JACK server of its own, so that two checks
can play at once: Xvfb picks a free display itself (-displayfd), and the JACK
server's name is taken from a small pool under a lock, so that a server
that was ever killed hard has its registry slot freed by the next one of
its name.

It needs only the standard library; the programs it runs are PROGRAMS (for
tools.require).
"""
import contextlib
import fcntl
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

PROGRAMS = ['Xvfb', 'jackd', 'jack_wait', 'xwd', 'xwininfo', 'timidity']
# What tools.require says of each, with the Debian package that holds it.
NAMES = {'Xvfb': 'Xvfb (Debian: xvfb)',
         'jackd': 'the JACK server (Debian: jackd2)',
         'jack_wait': 'jack_wait (Debian: jackd2)',
         'xwd': 'xwd (Debian: x11-apps)',
         'xwininfo': 'xwininfo (Debian: x11-utils)'}

COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 8, 16
WIDTH, HEIGHT = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
INTERVAL = 0.1

# The window opens without a control window over it (-idt); 't' holds each
# WRD event until its sound is played.
TIMIDITY = ['timidity', '-c', '/dev/null', '-idt', '-Wx', '-Oj']
JACKD = ['jackd', '--no-realtime', '-d', 'dummy', '-r', '44100', '-p', '1024']
# A JACK server has 8 registry slots; one killed hard keeps its slot until a
# server of the same name starts. Names come from this pool, each held under
# a lock while its server runs.
JACK_NAMES = [f'lyraskein-x{n}' for n in range(4)]
LOCK_DIRECTORY = pathlib.Path(tempfile.gettempdir())
# What TiMidity++ prints when the X server lacks its Japanese fonts (Debian:
# xfonts-base), and when it gives up the window: it then plays without one.
NO_FONT = b"Can't load font"
NO_WINDOW = b"Can't open WRD window"


class NoWindow(Exception):
    """The player never opened its window (font_missing: for want of its
    fonts)."""

    def __init__(self, message, font_missing=False):
        super().__init__(message)
        self.font_missing = font_missing


# ---------------------------------------------------------------- servers

@contextlib.contextmanager
def x_server():
    """An Xvfb of its own; gives its DISPLAY value."""
    read, write = os.pipe()
    log = tempfile.TemporaryFile()
    process = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '800x600x24',
                                '-nolisten', 'tcp'], pass_fds=(write,),
                               stdout=subprocess.DEVNULL, stderr=log)
    os.close(write)
    try:
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            process.wait(timeout=10)
            log.seek(0)
            raise NoWindow('Xvfb did not start: ' + log.read().decode(errors='replace')[-1000:])
        yield f':{number}'
    finally:
        stop(process)
        log.close()


def stop(process, timeout=10):
    """Ends process with SIGTERM and waits; SIGKILL only if it does not end."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextlib.contextmanager
def jack_name():
    """A name of JACK_NAMES no other play uses, held until the end."""
    while True:
        for name in JACK_NAMES:
            lock = open(LOCK_DIRECTORY / f'{name}.lock', 'w')
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                lock.close()
                continue
            try:
                yield name
            finally:
                lock.close()
            return
        time.sleep(0.5)


def jack_environment(name):
    return dict(os.environ, JACK_NO_AUDIO_RESERVATION='1', JACK_NO_START_SERVER='1',
                JACK_DEFAULT_SERVER=name)


@contextlib.contextmanager
def jack_server():
    """A JACK server on its dummy driver, which paces play in real time
    without a sound card; gives its name. Ended cleanly (SIGTERM, then
    waited for)."""
    with jack_name() as name:
        environment = jack_environment(name)
        log = tempfile.TemporaryFile()
        process = subprocess.Popen(JACKD[:1] + ['-n', name] + JACKD[1:], env=environment,
                                   stdout=log, stderr=subprocess.STDOUT)
        try:
            ready = subprocess.run(['jack_wait', '-s', name, '-w', '-t', '10'], env=environment,
                                   capture_output=True, timeout=20)
            if ready.returncode != 0 or process.poll() is not None:
                log.seek(0)
                raise NoWindow(f'the JACK server {name} did not start: '
                               + log.read().decode(errors='replace')[-1000:])
            yield name
        finally:
            stop(process)
            log.close()


# ---------------------------------------------------------------- capture

WINDOW = re.compile(rb'^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+', re.M)


def find_window(display):
    """The id of the WRD window (the 640x400 one), or None."""
    result = subprocess.run(['xwininfo', '-display', display, '-root', '-tree'],
                            capture_output=True, timeout=10)
    for match in WINDOW.finditer(result.stdout):
        if (int(match.group(2)), int(match.group(3))) == (WIDTH, HEIGHT):
            return match.group(1).decode()
    return None


class Image:
    """One capture's pixels: rows of WIDTH pixels of 4 bytes, read through
    the masks and byte order the XWD header gives."""
    __slots__ = ('pixels', 'stride', 'shifts', 'big_endian')

    def __init__(self, pixels, stride, shifts, big_endian):
        self.pixels, self.stride, self.shifts, self.big_endian = pixels, stride, shifts, big_endian

    def rgb(self, pixel):
        """(red, green, blue) of a pixel's 4 bytes."""
        value = int.from_bytes(pixel, 'big' if self.big_endian else 'little')
        return tuple((value & mask) >> shift for mask, shift in self.shifts)


XWD_HEADER = struct.Struct('>25I')
ZPIXMAP = 2


def parse_xwd(data):
    """An Image of an XWD file of 24- or 32-bit ZPixmap, or ValueError."""
    if len(data) < XWD_HEADER.size:
        raise ValueError('XWD file shorter than its header')
    (header_size, _, pixmap_format, depth, width, height, _, byte_order, _, _, _,
     bits_per_pixel, bytes_per_line, _, red, green, blue, _, _, colors,
     *_) = XWD_HEADER.unpack_from(data)
    if pixmap_format != ZPIXMAP or bits_per_pixel != 32 or depth not in (24, 32):
        raise ValueError(f'XWD of format {pixmap_format}, {bits_per_pixel} bits a pixel, depth '
                         f'{depth}: only 24/32-bit ZPixmap is read')
    if (width, height) != (WIDTH, HEIGHT):
        raise ValueError(f'the window is {width}x{height}, not {WIDTH}x{HEIGHT}')
    start = header_size + colors * 12
    if len(data) < start + bytes_per_line * height:
        raise ValueError('XWD file cut short')
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red, green, blue)]
    return Image(data[start:start + bytes_per_line * height], bytes_per_line, shifts,
                 byte_order == 1)


def shoot(display, window):
    """The window's pixels as a bytes key (equal bytes, equal picture), or
    None where it is gone."""
    result = subprocess.run(['xwd', '-display', display, '-id', window, '-silent', '-nobdrs'],
                            capture_output=True, timeout=10)
    return result.stdout if result.returncode == 0 and result.stdout else None


class Capture:
    """A steady picture of the window: the time from the start of play it
    was taken, and its XWD file, compressed."""
    __slots__ = ('seconds', 'packed')

    def __init__(self, seconds, data):
        self.seconds, self.packed = seconds, zlib.compress(data, 1)

    def image(self):
        return parse_xwd(zlib.decompress(self.packed))


class Play:
    """A play in the X display: the captures that differ from the one
    before, how many pairs of shots were taken and how many were steady
    (two shots in a row alike), the seconds it lasted and what the player
    printed."""

    def __init__(self):
        self.captures, self.pairs, self.steady, self.seconds, self.output = [], 0, 0, 0.0, b''


def play(song_path, script, workdir, interval=INTERVAL, timeout=600):
    """Plays the song with script beside it (the same base name, where the
    player looks for it) in the X display; captures its window every
    interval seconds, keeping a picture only when two shots taken one after
    the other are equal (one taken mid-redraw differs)."""
    workdir.mkdir(parents=True, exist_ok=True)
    home = workdir / 'home'
    home.mkdir(exist_ok=True)
    song = workdir / ('song' + song_path.suffix.lower())
    shutil.copyfile(song_path, song)
    (workdir / 'song.wrd').write_bytes(script)
    result = Play()
    with x_server() as display, jack_server() as name, \
            tempfile.TemporaryFile(dir=workdir) as log:
        environment = dict(jack_environment(name), DISPLAY=display, HOME=str(home))
        started = time.monotonic()
        player = subprocess.Popen(TIMIDITY + [song.name], cwd=workdir, env=environment,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            capture_while(player, display, result, started, interval, timeout, log)
        finally:
            stop(player)
            result.seconds = time.monotonic() - started
            log.seek(0)
            result.output = log.read()
    if NO_FONT in result.output:
        raise NoWindow('the X server lacks the fonts of the WRD window (Debian: xfonts-base): '
                       + said(result.output), font_missing=True)
    if not result.captures:
        raise NoWindow('the player opened no WRD window: ' + said(result.output))
    return result


def said(output):
    lines = [line for line in output.decode(errors='replace').splitlines()
             if 'WRD' in line or 'font' in line or 'rror' in line]
    return '; '.join(lines[-5:]) or 'nothing said'


def capture_while(player, display, result, started, interval, timeout, log):
    window, last = None, None
    next_shot = time.monotonic()
    while player.poll() is None:
        if time.monotonic() - started > timeout:
            raise TimeoutError(f'the player still plays after {timeout} s')
        time.sleep(max(0.0, next_shot - time.monotonic()))
        next_shot = time.monotonic() + interval
        if window is None:
            window = find_window(display)
            if window is None:
                log.seek(0)
                if NO_WINDOW in log.read():
                    return  # no need to hear the whole song
                continue
        first = shoot(display, window)
        second = shoot(display, window) if first else None
        if first is None or second is None:
            continue
        result.pairs += 1
        if first != second:
            continue
        result.steady += 1
        if first != last:
            result.captures.append(Capture(time.monotonic() - started, first))
            last = first


# ---------------------------------------------------------------- reading

COLOR_NAMES = {(255, 255, 255): 'white', (255, 0, 0): 'red', (0, 255, 0): 'green',
               (255, 255, 0): 'yellow', (0, 0, 255): 'blue', (255, 0, 255): 'magenta',
               (0, 255, 255): 'cyan'}
BACKGROUND = (0, 0, 0)
# One letter per colour for the text art; '?' another colour, '*' a cell of
# several.
LETTERS = {'white': 'W', 'red': 'R', 'green': 'G', 'yellow': 'Y', 'blue': 'B',
           'magenta': 'M', 'cyan': 'C'}


def color_name(rgb):
    return COLOR_NAMES.get(rgb, '#%02x%02x%02x' % rgb)


def cells(image):
    """The window as ROWS rows of COLUMNS cells: None for a cell without ink,
    else the name of its ink's colour ('red+white' for several)."""
    blank_line = bytes(WIDTH * 4)
    blank_cell = bytes(CELL_WIDTH * 4)
    names = {}
    grid = []
    for row in range(ROWS):
        found = [set() for _ in range(COLUMNS)]
        for line in range(row * CELL_HEIGHT, (row + 1) * CELL_HEIGHT):
            start = line * image.stride
            pixels = image.pixels[start:start + WIDTH * 4]
            if pixels == blank_line:
                continue
            for column in range(COLUMNS):
                piece = pixels[column * 32:column * 32 + 32]
                if piece == blank_cell:
                    continue
                for at in range(0, 32, 4):
                    pixel = piece[at:at + 4]
                    if pixel not in names:
                        rgb = image.rgb(pixel)
                        names[pixel] = None if rgb == BACKGROUND else color_name(rgb)
                    if names[pixel]:
                        found[column].add(names[pixel])
        grid.append(tuple('+'.join(sorted(colors)) if colors else None for colors in found))
    return tuple(grid)


def letter(name):
    if name is None:
        return '.'
    if '+' in name:
        return '*'
    return LETTERS.get(name, '?')


def cell_art(grid, rows=None):
    """Text art of a cell grid: a letter per cell for its ink's colour, '.'
    for none; rows (from 0) only those, each with its number."""
    return [f'{y + 1:2} {"".join(letter(name) for name in grid[y])}'
            for y in (range(len(grid)) if rows is None else rows)]


def pixel_art(image, row, first_column, last_column):
    """Text art of the pixels of one row of cells, columns first_column to
    last_column (from 0): a letter per pixel for its colour, '.' for the
    background, '|' between cells."""
    out = []
    for line in range(row * CELL_HEIGHT, (row + 1) * CELL_HEIGHT):
        start = line * image.stride
        text = ''
        for column in range(first_column, last_column + 1):
            text += '|'
            for x in range(column * CELL_WIDTH, (column + 1) * CELL_WIDTH):
                rgb = image.rgb(image.pixels[start + x * 4:start + x * 4 + 4])
                text += '.' if rgb == BACKGROUND else letter(color_name(rgb))
        out.append(text + '|')
    return out
