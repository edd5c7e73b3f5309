#!/usr/bin/env python3
"""Times lyraskein against `wc -l` on the same event lists and prints the figures.

    measure.py BINARY RUNS FULL_INPUT TENTH_INPUT OUTPUT_DIR

Each input is converted RUNS times, each conversion right after a `wc -l` of
the same file, so both see the same page cache and the same machine load;
one untimed round first brings the file into the cache. Wall times are
medians. Peak resident memory is the largest over the runs, read by GNU time
(/usr/bin/time -f %M) where it is installed. Without it the figure is the
child's ru_maxrss from wait4, which Linux never reports below the RSS of the
process that spawned it (this Python, about 10 MB): the floor is measured and
printed with it. Every run must write the same script; its SHA-256 is printed
so that two builds can be shown to write the same bytes.
"""

import hashlib
import os
import shutil
import statistics
import sys
import time

TARGET_WC_RATIO = 10.0
TARGET_RSS_RATIO = 1.5
TARGET_SCALING = 1.5
MB = 1_000_000


def run(argv, check=True):
    """(wall seconds, peak RSS bytes) of one child run with its output discarded;
    None for a failed run unless `check` ends the benchmark on it."""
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
    return wall, usage.ru_maxrss * 1024  # Linux reports kilobytes


def gnu_time():
    """The path of GNU time, or None."""
    path = "/usr/bin/time"
    if not os.access(path, os.X_OK):
        return None
    probe = run([path, "-f", "%M", "-o", os.devnull, shutil.which("true")], check=False)
    return path if probe is not None else None


def peak_by_gnu_time(time_path, argv, report_path):
    run([time_path, "-f", "%M", "-o", report_path] + argv)
    with open(report_path) as f:
        return int(f.read().split()[-1]) * 1024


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


def measure(binary, runs, source, output, time_path):
    wc = [shutil.which("wc"), "-l", source]
    convert = [binary, source, output]
    run(wc)
    run(convert)
    expected = digest(output)
    wc_times, times, peaks = [], [], []
    for _ in range(runs):
        wc_times.append(run(wc)[0])
        wall, peak = run(convert)
        times.append(wall)
        peaks.append(peak)
        if digest(output) != expected:
            sys.exit(f"{source}: two runs wrote different scripts")
    if time_path:
        report_path = output + ".rss"
        peaks = [peak_by_gnu_time(time_path, convert, report_path) for _ in range(3)]
    size = os.path.getsize(source)
    lines = count_lines(source)
    return {
        "size": size, "lines": lines, "wc": statistics.median(wc_times),
        "time": statistics.median(times), "peak": max(peaks),
        "output": os.path.getsize(output), "sha256": expected,
    }


def verdict(value, limit):
    return "meets" if value <= limit else "MISSES"


def report(name, r, floor):
    ratio = r["time"] / r["wc"]
    rss = r["peak"] / r["size"]
    print(f"{name}: {r['size'] / MB:.1f} MB, {r['lines']:,} lines -> script of "
          f"{r['output'] / MB:.1f} MB, sha256 {r['sha256'][:16]}")
    print(f"  wall time (median)  lyraskein {r['time'] * 1000:8.1f} ms   "
          f"wc -l {r['wc'] * 1000:6.1f} ms   ratio {ratio:5.2f}  "
          f"({verdict(ratio, TARGET_WC_RATIO)} <= {TARGET_WC_RATIO:g})")
    print(f"  peak resident       {r['peak'] / MB:8.1f} MB   "
          f"input {r['size'] / MB:.1f} MB   ratio {rss:5.2f}  "
          f"({verdict(rss, TARGET_RSS_RATIO)} <= {TARGET_RSS_RATIO:g})")
    if floor:
        print(f"  (GNU time is missing: no figure can be below {floor / MB:.1f} MB, "
              f"the RSS of the measuring process)")
    print(f"  time per MB         {r['time'] * 1000 / (r['size'] / MB):8.2f} ms/MB")


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    binary, runs, full, tenth, out_dir = argv[1], int(argv[2]), argv[3], argv[4], argv[5]
    time_path = gnu_time()
    floor = None if time_path else run([shutil.which("true")])[1]
    print("peak memory by " + ("GNU time" if time_path else "wait4 from this Python"))
    results = {}
    for name, source in (("full", full), ("tenth", tenth)):
        results[name] = measure(binary, runs, source, os.path.join(out_dir, name + ".wrd"),
                                time_path)
        report(f"{name} size", results[name], floor)
    per_mb = {name: r["time"] / r["size"] for name, r in results.items()}
    scaling = per_mb["full"] / per_mb["tenth"]
    print(f"time per MB, full size against a tenth: {scaling:.2f}  "
          f"({verdict(scaling, TARGET_SCALING)} <= {TARGET_SCALING:g})")


if __name__ == "__main__":
    main(sys.argv)
