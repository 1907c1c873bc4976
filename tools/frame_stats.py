#!/usr/bin/env python3
"""Percentiles of the "frame-stats" records of an event log (ironhold --stats --events FILE).

    tools/frame_stats.py events.jsonl [--skip SECONDS]

One row per figure: the median, 95th and 99th percentile and the largest value over the
records (one record per second of the run). --skip leaves out the first seconds (loading).
"""
import argparse
import json
import sys

FIGURES = ["frame_ms_mean", "frame_ms_p95", "frame_ms_max", "physics_ms", "navigation_ms", "draw_calls",
           "triangles", "awake_bodies", "agents", "allocations", "allocations_max", "allocations_driver", "frames"]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(p * (len(ordered) - 1)))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("log")
    parser.add_argument("--skip", type=int, default=0, help="records (seconds) to leave out at the start")
    args = parser.parse_args()
    records = []
    with open(args.log, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            try:
                event = json.loads(line)
            except json.JSONDecodeError as e:
                print(f"{args.log}:{number}: not a JSON line ({e})", file=sys.stderr)
                return 1
            if event.get("event") == "frame-stats":
                records.append(event)
    records = records[args.skip:]
    if not records:
        print(f"{args.log}: no frame-stats records (run with --stats and --events)", file=sys.stderr)
        return 1
    print(f"{len(records)} seconds")
    print(f"{'figure':<16}{'median':>12}{'p95':>12}{'p99':>12}{'max':>12}")
    for name in FIGURES:
        values = [r[name] for r in records if name in r]
        if not values:
            continue
        row = [percentile(values, 0.5), percentile(values, 0.95), percentile(values, 0.99), max(values)]
        print(f"{name:<16}" + "".join(f"{v:>12.3f}" if isinstance(v, float) else f"{v:>12d}" for v in row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
