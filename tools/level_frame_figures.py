#!/usr/bin/env python3
"""The figures of one run of bench_level_frame, from its JSON output.

    bench_level_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \\
        --benchmark_out=run.json --benchmark_out_format=json
    tools/level_frame_figures.py run.json

Prints a markdown table: per level the medians (CPU time of the process, ms)
of the game's still frame, its replay in plain OpenGL (the floor) and a
frame of play, the game's frame over the floor, and the pixels the frame
shades (fragment shader invocations) and their overdraw, with the run's date.
"""
import json
import sys


def main(path):
    with open(path) as f:
        run = json.load(f)
    rows = {}
    aggregated = any(b.get("run_type") == "aggregate" for b in run["benchmarks"])
    for b in run["benchmarks"]:
        # The medians of repetitions, or the single runs when not repeated.
        if aggregated and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        kind, level = name.split("/")[0], name.split("/")[1]
        ms = b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        row = rows.setdefault(level, {"label": b.get("label", level).split()[0]})
        row[kind] = ms
        if kind == "BM_ReplayFrame":
            row["pixels"] = b.get("pixels_shaded", 0)
            row["overdraw"] = b.get("overdraw", 0)
            row["draws"] = b.get("draws", 0)
    print(f"Run of {run['context']['date']} ({run['context'].get('num_cpus', '?')} CPUs), medians, CPU ms per frame:")
    print()
    print("| level | game frame | replay (floor) | game / floor | frame of play | draws | pixels shaded | overdraw |")
    print("|---|---|---|---|---|---|---|---|")
    for level in sorted(rows):
        r = rows[level]
        game, floor = r.get("BM_GameFrame"), r.get("BM_ReplayFrame")
        ratio = f"{game / floor:.2f}" if game and floor else "-"
        fmt = lambda v: f"{v:.1f}" if v else "-"
        print(f"| {r['label']} | {fmt(game)} | {fmt(floor)} | {ratio} | {fmt(r.get('BM_PlayFrame'))} | "
              f"{int(r.get('draws', 0))} | {int(r.get('pixels', 0)):,} | {r.get('overdraw', 0):.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
