#!/usr/bin/env python3
"""Times lyraskein against `wc -l` on the same event lists and prints the figures.

    measure.py BINARY RUNS FULL_INPUT TENTH_INPUT SMALL_INPUT OUTPUT_DIR [FULL_MIDI]
               [SHAPE=INPUT ...]
    measure.py BINARY RUNS --only OUTPUT_DIR SHAPE=INPUT ...

FULL_MIDI, the full-size song as a MIDI file, is converted too and set
against its event list: it must take less time and less memory, and give the
same script; and once more with --karaoke, set against its plain
conversion (within twice the time, in 1.5 x input + 8 MB). Each SHAPE=INPUT (a bundled song, a hostile event list from
bench/make_hostile.py) is measured the same way under the name SHAPE, its
peak memory held to the same target as every other input's.

Each input is converted RUNS times, each conversion right after a `wc -l` of
the same file, so both see the same page cache and the same machine load;
one untimed round first brings the file into the cache. Times are medians:
wall time, which the targets are about, and CPU time (user + system), which
shows less of what else the machine is doing. Peak resident memory is the
largest over the runs, read by GNU time (/usr/bin/time -f %M) where it is
installed. Without it the figure is the child's ru_maxrss from wait4, which
Linux never reports below the RSS of the process that spawned it (this
Python, about 10 MB): the floor is measured and printed with it. SMALL_INPUT,
a list of one measure, shows the memory of the program itself.

Every run must write the same script; its SHA-256 is printed so that two
builds can be shown to write the same bytes.
"""

import collections
import hashlib
import os
import shutil
import statistics
import sys
import time

TARGET_WC_RATIO = 5.0
# Peak memory: at most this many times the input, plus a fixed allowance for
# the program itself (its code, libraries and buffers: about 3 MB for a
# song of one measure).
TARGET_RSS_RATIO = 1.5
FIXED_ALLOWANCE = 4 * 1_000_000
TARGET_SCALING = 1.5
TARGET_MIDI_RATIO = 1.0
MB = 1_000_000

Run = collections.namedtuple("Run", "wall cpu peak user")


def run(argv, check=True):
    """One child run with its standard output discarded; None for a failed
    run unless `check` ends the benchmark on it."""
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        if not check:
            return None
        sys.exit(f"{' '.join(argv)}: exit status {os.waitstatus_to_exitcode(status)}")
    # Linux reports ru_maxrss in kilobytes.
    return Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, usage.ru_utime)


def gnu_time():
    """The path of GNU time, or None."""
    path = "/usr/bin/time"
    if not os.access(path, os.X_OK):
        return None
    probe = run([path, "-f", "%M", "-o", os.devnull, shutil.which("true")], check=False)
    return path if probe is not None else None


class PeakMemory:
    """Peak RSS of a command: by GNU time, or by wait4 with its floor."""

    def __init__(self, out_dir):
        self.time_path = gnu_time()
        self.report_path = os.path.join(out_dir, "rss")
        self.floor = None if self.time_path else run([shutil.which("true")]).peak

    def describe(self):
        if self.time_path:
            return "peak memory by GNU time"
        return (f"peak memory by wait4 from Python (GNU time is missing): "
                f"no figure can be below {self.floor / MB:.1f} MB, this process's own")

    def of(self, argv, runs=3):
        if not self.time_path:
            return max(run(argv).peak for _ in range(runs))
        peaks = []
        for _ in range(runs):
            run([self.time_path, "-f", "%M", "-o", self.report_path] + argv)
            with open(self.report_path) as f:
                peaks.append(int(f.read().split()[-1]) * 1024)
        return max(peaks)


def chunks(path):
    # In blocks: this process's own size would show in its children's ru_maxrss.
    with open(path, "rb") as f:
        while block := f.read(1 << 20):
            yield block


def digest(path):
    h = hashlib.sha256()
    for block in chunks(path):
        h.update(block)
    return h.hexdigest()


def count_lines(path):
    return sum(block.count(b"\n") for block in chunks(path))


def measure(binary, runs, source, output, memory, switches=()):
    wc = [shutil.which("wc"), "-l", source]
    convert = [binary, source, output, *switches]
    run(wc)
    run(convert)
    expected = digest(output)
    wc_runs, runs_ = [], []
    for _ in range(runs):
        wc_runs.append(run(wc))
        runs_.append(run(convert))
        if digest(output) != expected:
            sys.exit(f"{source}: two runs wrote different scripts")
    return {
        "size": os.path.getsize(source), "lines": count_lines(source),
        "time": statistics.median(r.wall for r in runs_),
        "cpu": statistics.median(r.cpu for r in runs_),
        "user": statistics.median(r.user for r in runs_),
        "wc": statistics.median(r.wall for r in wc_runs),
        "wc_cpu": statistics.median(r.cpu for r in wc_runs),
        "peak": memory.of(convert),
        "output": os.path.getsize(output), "sha256": expected,
    }


def verdict(value, limit):
    return "meets" if value <= limit else "MISSES"


def memory_limit(size):
    return TARGET_RSS_RATIO * size + FIXED_ALLOWANCE


def report(name, r, judge_memory, own, judge_time=True):
    ratio = r["time"] / r["wc"]
    rss = r["peak"] / r["size"]
    print(f"{name}: {r['size'] / MB:.1f} MB, {r['lines']:,} lines -> script of "
          f"{r['output'] / MB:.1f} MB, sha256 {r['sha256'][:16]}")
    print(f"  wall time (median)  lyraskein {r['time'] * 1000:7.1f} ms   "
          f"wc -l {r['wc'] * 1000:6.1f} ms   ratio {ratio:5.2f}"
          + (f"  ({verdict(ratio, TARGET_WC_RATIO)} <= {TARGET_WC_RATIO:g})" if judge_time else ""))
    print(f"  CPU time (median)   lyraskein {r['cpu'] * 1000:7.1f} ms   "
          f"wc -l {r['wc_cpu'] * 1000:6.1f} ms   ratio {r['cpu'] / max(r['wc_cpu'], 1e-4):5.2f}"
          f"   (lyraskein's user time {r['user'] * 1000:.1f} ms)")
    limit = memory_limit(r["size"])
    judged = (f"({verdict(r['peak'], limit)} <= {TARGET_RSS_RATIO:g} x input + "
              f"{FIXED_ALLOWANCE / MB:g} MB = {limit / MB:.1f} MB)")
    if not judge_memory:
        judged += f"; the program alone takes {own / MB:.1f} MB"
    print(f"  peak resident       {r['peak'] / MB:7.1f} MB   "
          f"input {r['size'] / MB:.1f} MB   ratio {rss:5.2f}  {judged}")
    print(f"  time per MB         {r['time'] * 1000 / (r['size'] / MB):7.2f} ms/MB")


def report_midi(r, listed):
    time_ratio = r["time"] / listed["time"]
    peak_ratio = r["peak"] / listed["peak"]
    same = "the same script" if r["sha256"] == listed["sha256"] else "A DIFFERENT SCRIPT"
    print(f"full size as MIDI: {r['size'] / MB:.1f} MB -> {same} as its event list")
    print(f"  wall time (median)  lyraskein {r['time'] * 1000:7.1f} ms   "
          f"CPU {r['cpu'] * 1000:6.1f} ms   against the event list {time_ratio:5.2f}  "
          f"({verdict(time_ratio, TARGET_MIDI_RATIO)} < {TARGET_MIDI_RATIO:g})")
    limit = memory_limit(r["size"])
    print(f"  peak resident       {r['peak'] / MB:7.1f} MB   "
          f"against the event list {peak_ratio:5.2f}  "
          f"({verdict(peak_ratio, TARGET_MIDI_RATIO)} < {TARGET_MIDI_RATIO:g}); "
          f"input {r['size'] / MB:.1f} MB  ({verdict(r['peak'], limit)} <= {TARGET_RSS_RATIO:g} x input + "
          f"{FIXED_ALLOWANCE / MB:g} MB = {limit / MB:.1f} MB)")


# The karaoke display of the MIDI song: within twice its plain conversion's
# time, and in 1.5 x input + 8 MB.
TARGET_KARAOKE_RATIO = 2.0
KARAOKE_ALLOWANCE = 8 * MB


def report_karaoke(r, plain):
    time_ratio = r["time"] / plain["time"]
    limit = TARGET_RSS_RATIO * r["size"] + KARAOKE_ALLOWANCE
    print(f"full size as MIDI, --karaoke: script of {r['output'] / MB:.1f} MB "
          f"(plain {plain['output'] / MB:.1f} MB)")
    print(f"  wall time (median)  lyraskein {r['time'] * 1000:7.1f} ms   "
          f"CPU {r['cpu'] * 1000:6.1f} ms   against the plain script {time_ratio:5.2f}  "
          f"({verdict(time_ratio, TARGET_KARAOKE_RATIO)} <= {TARGET_KARAOKE_RATIO:g}); CPU "
          f"{r['cpu'] / max(plain['cpu'], 1e-4):5.2f}")
    print(f"  peak resident       {r['peak'] / MB:7.1f} MB   "
          f"({verdict(r['peak'], limit)} <= {TARGET_RSS_RATIO:g} x input + "
          f"{KARAOKE_ALLOWANCE / MB:g} MB = {limit / MB:.1f} MB)")


def main(argv):
    if len(argv) < 6 or (argv[3] != "--only" and len(argv) < 7):
        sys.exit(__doc__)
    if argv[3] == "--only":
        binary, runs, out_dir = argv[1], int(argv[2]), argv[4]
        memory = PeakMemory(out_dir)
        print(memory.describe())
        for name, source in (arg.split("=", 1) for arg in argv[5:]):
            report(name, measure(binary, runs, source, os.path.join(out_dir, name + ".wrd"),
                                 memory), True, 0, judge_time=False)
        return
    binary, runs, full, tenth, small, out_dir = argv[1], int(argv[2]), *argv[3:7]
    rest = argv[7:]
    midi = rest.pop(0) if rest and "=" not in rest[0] else None
    shapes = [arg.split("=", 1) for arg in rest]
    memory = PeakMemory(out_dir)
    print(memory.describe())
    own = memory.of([binary, small, os.path.join(out_dir, "small.wrd")])
    results = {}
    for name, source in (("full", full), ("tenth", tenth)):
        results[name] = measure(binary, runs, source, os.path.join(out_dir, name + ".wrd"),
                                memory)
        # The memory target is about a large input; at a tenth the program's own share shows.
        report(f"{name} size", results[name], name == "full", own, judge_time=name == "full")
    per_mb = {name: r["time"] / r["size"] for name, r in results.items()}
    scaling = per_mb["full"] / per_mb["tenth"]
    print(f"time per MB, full size against a tenth: {scaling:.2f}  "
          f"({verdict(scaling, TARGET_SCALING)} <= {TARGET_SCALING:g})")
    if midi:
        # A MIDI song gets the karaoke display unless asked for its words beat by beat.
        plain = measure(binary, runs, midi, os.path.join(out_dir, "midi.wrd"), memory, ["--plain"])
        report_midi(plain, results["full"])
        report_karaoke(measure(binary, runs, midi, os.path.join(out_dir, "karaoke.wrd"), memory,
                               ["--karaoke"]), plain)
    for name, source in shapes:
        report(name, measure(binary, runs, source, os.path.join(out_dir, name + ".wrd"), memory),
               True, own, judge_time=False)


if __name__ == "__main__":
    main(sys.argv)
