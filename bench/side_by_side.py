#!/usr/bin/env python3
"""Runs the benchmarks of two builds in turns and prints the fastest time of
each, so that two builds are compared in one run on a shared machine.

    bench/side_by_side.py BEFORE/build/bench AFTER/build/bench [ROUNDS]

The fastest of several turns is the figure least disturbed by other work on
the machine; each turn runs every benchmark of one build once. Times are
taken by the clock: the register's work may spread over several threads,
whose processor time the measuring thread does not see."""
import json
import subprocess
import sys

# (program, benchmark filter)
RUNS = [
    ("launch_bench", "."),
    ("register_file_bench", "."),
    ("register_window_bench", "SortBy|PlainSort|QuickFind|Commit"),
    ("register_model_bench", "Sort|Find|Running"),
]


def run(folder, program, pattern):
    out = subprocess.run(
        [f"{folder}/{program}", f"--benchmark_filter={pattern}", "--benchmark_format=json",
         "--benchmark_min_time=0.2"],
        capture_output=True, text=True, check=False).stdout
    results = {}
    for bench in json.loads(out or '{"benchmarks": []}')["benchmarks"]:
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[bench["time_unit"]]
        # Benchmarks timed by the clock say so in their names; the others
        # give their processor time.
        own = "real_time" if bench["name"].endswith("/real_time") else "cpu_time"
        results[bench["name"]] = (bench[own] * scale, bench.get("peak_MiB"))
    return results


def main():
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    best = {}
    for _ in range(rounds):
        for side, folder in (("before", before), ("after", after)):
            for program, pattern in RUNS:
                for name, (ms, peak) in run(folder, program, pattern).items():
                    key = (name, side)
                    if key not in best or ms < best[key][0]:
                        best[key] = (ms, peak)
    names = sorted({name for name, _ in best}, key=lambda n: list(dict.fromkeys(
        n for n, _ in best)).index(n))
    print(f"{'benchmark':55} {'before ms':>10} {'after ms':>10} {'peak MiB':>17}")
    for name in names:
        b = best.get((name, "before"), (float("nan"), None))
        a = best.get((name, "after"), (float("nan"), None))
        peaks = "" if b[1] is None else f"{b[1]:.0f} -> {a[1]:.0f}"
        print(f"{name:55} {b[0]:10.2f} {a[0]:10.2f} {peaks:>17}")


if __name__ == "__main__":
    main()
