#!/usr/bin/env python3
"""The audio an UltraStar song names and a karaoke video, made as
doc/ultrastar.md says, by TiMidity++ and ffmpeg.

- The audio: a song with a lead-in of rests (2 s before its first note) is
  converted to an UltraStar song folder, and TiMidity++ renders the audio
  the song file names into it, `timidity -Ov --preserve-silence -o
  NAME/NAME.ogg NAME.mid`. Its first sound (ffmpeg's silencedetect) starts
  within 50 ms of the song's first note (mido) and of the UltraStar file's
  first note (#GAP), and it lasts as long as the song, give or take the
  player's fade (0 to 3 s more). Rendered without --preserve-silence, its
  first sound comes the lead-in early: the pitfall the chapter warns of.
- The video: the audio, then ffmpeg burning the ASS of twinkle.kar over a
  plain background given the audio's length (`color=...:d=SECONDS`) into an
  MP4 of 10 seconds (`-t 10`); the MP4 lasts 10 s, has a video and an audio
  stream, and a frame mid-line shows both karaoke colours, the sung red and
  the waiting white.

usage: check_ultrastar_media.py --binary LYRASKEIN --songs DIR

Exit status: 0 as above, 1 a fault (or a tool is missing under CI=true),
77 skipped because TiMidity++, ffmpeg, its subtitles filter or mido is
missing.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tools  # noqa: E402

tools.require(['mido'], programs=('timidity', 'ffmpeg', 'ffprobe'))

import mido  # noqa: E402

LEAD_IN = 2.0  # seconds of rests before the first note
CLOSE = 0.050  # seconds the first sound may lie from the first note
# Debian's timidity reads a sound font its package recommends; freepats is
# the small one CI installs.
FREEPATS = '/etc/timidity/freepats.cfg'


def timidity(*args):
    config = ['-c', FREEPATS] if os.path.exists(FREEPATS) else []
    return subprocess.run(['timidity', *config, *args], capture_output=True, timeout=120)


def lead_in_song(directory):
    """A bar of rests at 120 a minute (LEAD_IN), then a phrase of eight
    syllables on a tune, a note each."""
    track = mido.MidiTrack([mido.MetaMessage('track_name', name='Lead-in'),
                            mido.MetaMessage('set_tempo', tempo=500000),
                            mido.Message('program_change', program=0, time=0)])
    for i, (syllable, key) in enumerate(zip(['Sing', ' a', ' song', ' of', ' six', 'pence', ' a', ' pocket'],
                                            [67, 67, 69, 67, 72, 71, 67, 67])):
        track.append(mido.MetaMessage('lyrics', text=syllable, time=4 * 480 if i == 0 else 0))
        track.append(mido.Message('note_on', note=key, velocity=100, time=0))
        track.append(mido.Message('note_off', note=key, velocity=0, time=480))
    path = directory / 'lead_in.mid'
    mido.MidiFile(type=0, ticks_per_beat=480, tracks=[track]).save(str(path))
    return path


def first_sound(audio):
    """The time of the first sound, in seconds: where the first silence
    that starts the audio ends (0 without one)."""
    run = subprocess.run(['ffmpeg', '-hide_banner', '-i', str(audio), '-af',
                          'silencedetect=noise=-50dB:d=0.02', '-f', 'null', '-'],
                         capture_output=True, text=True, timeout=60)
    starts = [float(x) for x in re.findall(r'silence_start: (-?[\d.]+)', run.stderr)]
    ends = [float(x) for x in re.findall(r'silence_end: ([\d.]+)', run.stderr)]
    if not starts or starts[0] > 0.01:
        return 0.0
    return ends[0] if ends else float('inf')


def duration(path):
    run = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of',
                          'csv=p=0', str(path)], capture_output=True, text=True, timeout=60)
    return float(run.stdout.strip())


def first_note(midi):
    tick = 0
    for message in mido.merge_tracks(midi.tracks):
        tick += message.time
        if message.type == 'note_on' and message.velocity > 0:
            return mido.tick2second(tick, midi.ticks_per_beat, 500000)
    return None


def check_audio(binary, workdir, faults):
    song = lead_in_song(workdir)
    run = subprocess.run([binary, str(song), '--format=ultrastar'], capture_output=True, timeout=60)
    if run.returncode != 0:
        faults.append(f'lyraskein: status {run.returncode}: {run.stderr.decode(errors="replace")}')
        return
    txt = (workdir / 'lead_in' / 'lead_in.txt').read_text(encoding='utf-8')
    gap = int(re.search(r'^#GAP:(\d+)$', txt, re.M).group(1)) / 1000
    audio = workdir / 'lead_in' / re.search(r'^#AUDIO:(.+)$', txt, re.M).group(1)
    rendered = timidity('-Ov', '--preserve-silence', '-o', str(audio), str(song))
    if rendered.returncode != 0 or not audio.exists():
        faults.append(f'timidity: status {rendered.returncode}: {rendered.stderr.decode(errors="replace")[-500:]}')
        return
    midi = mido.MidiFile(str(song))
    note, sound, length = first_note(midi), first_sound(audio), duration(audio)
    print(f'audio: first note {note:.3f} s, #GAP {gap:.3f} s, first sound {sound:.3f} s; '
          f'song {midi.length:.3f} s, audio {length:.3f} s')
    if abs(sound - note) > CLOSE or abs(sound - gap) > CLOSE:
        faults.append(f'the first sound at {sound:.3f} s, the first note at {note:.3f} s (#GAP {gap:.3f} s)')
    if not midi.length <= length <= midi.length + 3:
        faults.append(f'the audio lasts {length:.3f} s, the song {midi.length:.3f} s')
    # The pitfall: without --preserve-silence the lead-in is dropped.
    early = workdir / 'early.ogg'
    timidity('-Ov', '-o', str(early), str(song))
    dropped = first_sound(early)
    print(f'audio without --preserve-silence: first sound {dropped:.3f} s, {note - dropped:.3f} s early')
    if abs((note - dropped) - LEAD_IN) > CLOSE:
        faults.append(f'without --preserve-silence the first sound is at {dropped:.3f} s, '
                      f'not the lead-in early')


def colours(frame):
    """(sung, waiting) pixels of a raw RGB frame: red, and white."""
    red = white = 0
    for i in range(0, len(frame) - 2, 3):
        r, g, b = frame[i], frame[i + 1], frame[i + 2]
        if r > 180 and g < 80 and b < 80:
            red += 1
        elif r > 200 and g > 200 and b > 200:
            white += 1
    return red, white


def check_video(binary, songs, workdir, faults):
    if b' subtitles ' not in subprocess.run(['ffmpeg', '-hide_banner', '-filters'],
                                           capture_output=True).stdout:
        faults.append('ffmpeg has no subtitles filter (libass)')
        return
    song = workdir / 'twinkle.kar'
    song.write_bytes((songs / 'twinkle.kar').read_bytes())
    subprocess.run([binary, str(song), '--format=ass'], check=True, timeout=60)
    audio = workdir / 'twinkle.ogg'
    timidity('-Ov', '--preserve-silence', '-o', str(audio), str(song))
    video = workdir / 'twinkle.mp4'
    seconds = f'{duration(audio):.3f}'
    made = subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i',
                           f'color=c=black:s=640x360:r=25:d={seconds}', '-i', str(audio),
                           '-vf', f'subtitles={workdir / "twinkle.ass"}', '-c:v', 'libx264',
                           '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-t', '10', str(video)],
                          capture_output=True, timeout=120)
    if made.returncode != 0:
        faults.append(f'ffmpeg: status {made.returncode}: {made.stderr.decode(errors="replace")[-500:]}')
        return
    length = duration(video)
    streams = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=codec_type', '-of',
                              'csv=p=0', str(video)], capture_output=True, text=True).stdout.split()
    print(f'video: {length:.2f} s, streams {streams}')
    if abs(length - 10) > 0.1:
        faults.append(f'the video lasts {length:.2f} s, not 10')
    if sorted(streams) != ['audio', 'video']:
        faults.append(f'the video holds {streams}')
    # Mid-line: the first line is sung from 1.92 s to 5.76 s.
    for at in ('3.5', '4.0'):
        frame = subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-ss', at, '-i', str(video),
                                '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                               capture_output=True, timeout=60).stdout
        red, white = colours(frame)
        print(f'video at {at} s: {red} sung (red) pixels, {white} waiting (white)')
        if red < 50 or white < 50:
            faults.append(f'the frame at {at} s shows {red} red and {white} white pixels')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--binary', required=True, help='the lyraskein binary')
    parser.add_argument('--songs', required=True, help='directory of MIDI and karaoke files')
    args = parser.parse_args()
    started = time.monotonic()
    faults = []
    with tempfile.TemporaryDirectory(prefix='lyraskein-media-') as tmp:
        workdir = pathlib.Path(tmp)
        check_audio(args.binary, workdir, faults)
        check_video(args.binary, pathlib.Path(args.songs), workdir, faults)
    for fault in faults:
        print(f'  FAULT: {fault}')
    print(f'{len(faults)} faults; {time.monotonic() - started:.1f} s in all')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
