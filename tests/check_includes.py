#!/usr/bin/env python3
"""Fails on an include that runs up or sideways between the rooms of src/.

Each folder of src/ is a room, and a room may include only the rooms below
it (and itself):

    base        bytes, numbers, encodings, memory: the ground everything stands on
    system      the platform: files, consoles, processes (posix/ and windows/ inside)
    table       what every reader, the table and the writers share, and the table
    event_list  the event-list reader            } readers and writers stand side by
    midi        the MIDI, XF and VOCALOID reader } side: none includes another
    ust         the UTAU reader                  }
    writer      the plain and karaoke writers    }
    lyrics      LRC, ASS and UltraStar: the karaoke display's lines in real time, the
                melody under them (stands on writer)
    song        the conversion's front door
    cli         the edge: the command line, runs, messages; the only room that
                meets both the conversion and the system

Where a file is, is read from its path alone; nothing else is listed. From
outside midi/ only its public header is included, and from outside system/
only its public headers; main.cpp stands above every room.

usage: check_includes.py SRC_DIR [--probe]   (--probe: a bad include, which must fail)
"""
import pathlib
import re
import sys

MAY_INCLUDE = {
    'base': {'base'},
    'system': {'base', 'system'},
    'table': {'base', 'table'},
    'event_list': {'base', 'table', 'event_list'},
    'midi': {'base', 'table', 'midi'},
    'ust': {'base', 'table', 'ust'},
    'writer': {'base', 'table', 'writer'},
    'lyrics': {'base', 'table', 'writer', 'lyrics'},
    'song': {'base', 'table', 'event_list', 'midi', 'ust', 'writer', 'lyrics', 'song'},
    'cli': {'base', 'system', 'song', 'cli'},  # the conversion only by its front door
    '': {'base', 'system', 'cli'},  # main.cpp
}
# A room's doors: what other rooms may include of it (all of it where not named).
PUBLIC = {
    'midi': {'midi/midi_file.h', 'midi/midi_summary.h'},
    'system': {'system/platform.h', 'system/large_pages.h'},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return parts[0] if len(parts) > 1 else ''


def faults_of(relative, text, known):
    faults = []
    room = room_of(relative)
    if room not in MAY_INCLUDE:
        return [f'src/{relative}: in a folder with no place in the rooms\' table']
    for included in INCLUDE.findall(text):
        if included not in known:
            faults.append(f'src/{relative}: includes "{included}", which is no file of src/ '
                          '(includes are written from src/)')
            continue
        target = room_of(included)
        if target not in MAY_INCLUDE[room]:
            faults.append(f'src/{relative}: includes "{included}": {room or "main.cpp"} may '
                          f'not reach {target} (up or sideways)')
        elif target != room and target in PUBLIC and included not in PUBLIC[target]:
            faults.append(f'src/{relative}: includes "{included}", inside {target}/; from '
                          f'outside only {", ".join(sorted(PUBLIC[target]))}')
    return faults


def main():
    src = pathlib.Path(sys.argv[1])
    files = {path.relative_to(src).as_posix(): path.read_text(encoding='utf-8')
             for path in sorted(src.rglob('*')) if path.suffix in ('.h', '.cpp')}
    if '--probe' in sys.argv:
        # Sideways: a writer reaching into a reader.
        files['writer/probe.cpp'] = '#include "event_list/event_list.h"\n'
    faults = []
    for relative, text in files.items():
        faults += faults_of(relative, text, set(files))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f'include check: {len(faults)} includes run up or sideways', file=sys.stderr)
        return 1
    print(f'include check: {len(files)} files, every include goes down or stays in its room')
    return 0


if __name__ == '__main__':
    sys.exit(main())
