#!/usr/bin/env python3
"""Runs every command of the README's sh blocks that calls lyraskein, as written.

The commands run in a folder of their own holding a copy of examples/ and the
songs the README's commands name as stand-ins (song.mid and song.kar: copies
of examples/twinkle.kar; song.txt: of examples/Schubert_Standchen.txt), with
the built program first on the PATH. Each must end with status 0 and write
what it names. The quick start's conversion runs as ./build/lyraskein there.

A line of an sh block that does not call lyraskein must be one of those that
continuous integration runs elsewhere, listed below with the place: a new
command on the front page is run here or named there.

usage: readme_commands.py --binary BINARY --source REPOSITORY
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# The commands CI runs elsewhere, and where.
ELSEWHERE = {
    'cmake -S . -B build && cmake --build build -j2 --target lyraskein':
        '.ci/package.sh (the program-only build, then its install)',
    'cmake -S . -B build && cmake --build build -j2 && ctest --test-dir build --output-on-failure':
        '.ci/run, stage gcc',
    'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLYRASKEIN_TESTS=OFF':
        '.ci/package.sh (the Debian package\'s build)',
    'cmake --build build -j2': '.ci/package.sh',
    'sudo cmake --install build': '.ci/package.sh (cmake --install into a prefix)',
}


def sh_commands(readme):
    """The lines of the README's sh blocks, comments taken off."""
    commands = []
    inside = False
    for line in readme.splitlines():
        if line.startswith('```'):
            inside = line.strip() == '```sh'
            continue
        if inside:
            command = re.sub(r'\s+#.*$', '', line).strip()
            if command:
                commands.append(command)
    return commands


def expected_file(words):
    """The file a lyraskein command writes, by the README's own forms."""
    args = [word for word in words[1:] if not word.startswith('-')]
    if '--all' in words or '--info' in words:
        return None
    if len(args) >= 2:
        return args[1]
    song = pathlib.PurePath(args[0])
    if '--format=ultrastar' in words:
        return str(song.with_suffix('') / song.with_suffix('.txt').name)  # a folder of its own
    return str(song.with_suffix('.wrd'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True)
    parser.add_argument('--source', required=True)
    options = parser.parse_args()
    source = pathlib.Path(options.source)
    binary = pathlib.Path(options.binary).resolve()
    commands = sh_commands((source / 'README.md').read_text(encoding='utf-8'))
    failures = []
    ran = 0
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        shutil.copytree(source / 'examples', work / 'examples')
        shutil.copy(source / 'examples/twinkle.kar', work / 'song.mid')
        shutil.copy(source / 'examples/twinkle.kar', work / 'song.kar')
        shutil.copy(source / 'examples/Schubert_Standchen.txt', work / 'song.txt')
        (work / 'build').mkdir()
        shutil.copy(binary, work / 'build/lyraskein')
        bin_dir = work / 'bin'
        bin_dir.mkdir()
        (bin_dir / 'lyraskein').symlink_to(binary)
        env = {**os.environ, 'PATH': f'{bin_dir}{os.pathsep}{os.environ.get("PATH", "")}',
               'LC_ALL': 'C.UTF-8'}
        for command in commands:
            if '&& ./build/lyraskein ' in command:
                build, command = command.split('&& ./build/lyraskein ', 1)
                command = './build/lyraskein ' + command
                if build.strip() not in ELSEWHERE:
                    failures.append(f'{build.strip()}: not run anywhere')
            elif not command.startswith('lyraskein '):
                if command not in ELSEWHERE:
                    failures.append(f'{command}: neither run here nor named as run elsewhere')
                continue
            words = shlex.split(command)
            written = expected_file(words)
            if written:
                (work / written).unlink(missing_ok=True)
            run = subprocess.run(command, shell=True, cwd=work, env=env, capture_output=True)
            ran += 1
            said = f'{command}: status {run.returncode}\n{run.stdout.decode(errors="replace")}' \
                   f'{run.stderr.decode(errors="replace")}'
            if run.returncode != 0:
                failures.append(said)
            elif written and not (work / written).is_file():
                failures.append(f'{command}: wrote no {written}')
            else:
                print(f'{command}: ok')
    if ran == 0:
        failures.append('no lyraskein command found in the README')
    for failure in failures:
        print('FAIL:', failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
