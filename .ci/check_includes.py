#!/usr/bin/env python3
"""Fails when the system layer and the conversion meet outside the edge.

Every file under src/ but main.cpp, run_control.{h,cpp} and
command_line.{h,cpp} may reach, through its includes, either the system
layer's headers (platform.h with the parts behind it, large_pages.h) or the
conversion's headers, never both: the conversion knows nothing of files and
consoles, and the system layer nothing of songs and scripts.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / 'src'
EDGE = {'main.cpp', 'run_control.h', 'run_control.cpp', 'command_line.h', 'command_line.cpp'}
SYSTEM = {'platform.h', 'platform_rules.h', 'platform_posix.h', 'platform_windows.h',
          'large_pages.h'}
CONVERSION = {'event_list.h', 'tabbed_lines.h', 'midi_file.h', 'midi_event_sink.h', 'midi_source.h',
              'midi_chunks.h', 'midi_track_decoder.h', 'midi_measure_clock.h', 'midi_words.h',
              'midi_word_writer.h', 'xf_words.h',
              'measure_table.h', 'beats.h', 'encodings.h', 'wrd_writer.h', 'script_lines.h',
              'karaoke_layout.h', 'karaoke_timing.h', 'karaoke_writer.h', 'song.h'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def direct(name):
    path = SRC / name
    return set(INCLUDE.findall(path.read_text(encoding='utf-8'))) if path.exists() else set()


def reached(name):
    seen, todo = set(), [name]
    while todo:
        for included in direct(todo.pop()) - seen:
            seen.add(included)
            todo.append(included)
    return seen


def main():
    faults = []
    for path in sorted(SRC.iterdir()):
        if path.suffix not in ('.h', '.cpp') or path.name in EDGE:
            continue
        includes = reached(path.name) | {path.name}
        system, conversion = includes & SYSTEM, includes & CONVERSION
        if system and conversion:
            faults.append(f'src/{path.name}: reaches {", ".join(sorted(system))} and '
                          f'{", ".join(sorted(conversion))}')
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print('include check: the system layer and the conversion meet outside run_control',
              file=sys.stderr)
        return 1
    print('include check: the system layer and the conversion meet only in run_control')
    return 0


if __name__ == '__main__':
    sys.exit(main())
