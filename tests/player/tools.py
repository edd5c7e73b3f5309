"""What the player checks need from the machine, and what they do without it.

Imported before anything else of the checks, since their other modules import
the Python modules asked for here.
"""
import argparse
import importlib
import os
import shutil
import sys

SKIP = 77

# How a missing module or program is named, with the Debian package holding it.
NAMES = {'mido': 'the Python module mido (Debian: python3-mido)',
         'pyte': 'the Python module pyte (Debian: python3-pyte)',
         'timidity': 'TiMidity++ (Debian: timidity)',
         'ffmpeg': 'FFmpeg (Debian: ffmpeg)'}


def require(modules, programs=('timidity',)):
    """Makes sure modules and programs can be had; otherwise ends the run,
    skipped (status 77) with the reason printed, or failed under CI=true."""
    missing_modules = [name for name in modules if not _importable(name)]
    if missing_modules:
        # The Debian packages live with the system interpreter, which need not
        # be the first python3 on PATH.
        system = '/usr/bin/python3'
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)
    missing = missing_modules + [program for program in programs if shutil.which(program) is None]
    if not missing:
        return
    why = 'player check: ' + ' and '.join(NAMES.get(name, name) for name in missing) + ' not found'
    if os.environ.get('CI') == 'true':
        print(f'FAILED: {why}; CI must run this check', file=sys.stderr)
        sys.exit(1)
    print(f'SKIPPED: {why}', file=sys.stderr)
    sys.exit(SKIP)


def _importable(name):
    try:
        importlib.import_module(name)
    except ImportError:
        return False
    return True


def song_arguments(doc):
    """The command line of a check that converts the bundled songs: the
    binary, the folder of MIDI and karaoke files and that of the XF files;
    the check's description is the first paragraph of its doc."""
    parser = argparse.ArgumentParser(description=doc.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--songs', required=True, help='directory of MIDI and karaoke files')
    parser.add_argument('--xf', required=True, help='directory of XF files')
    return parser.parse_args()
