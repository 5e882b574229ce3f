#!/usr/bin/env bash
# Runs every benchmark of bench/ and writes docs/benchmarks.md: for each piece of work, the
# reference doing the same work in the same run, the ratio of their times (median and spread
# over the runs, each run pairing one repetition of both, interleaved), the sizes and the goal.
#
#   scripts/bench.sh [--runs N] [--baseline] [--cpus LIST]
#
# --baseline keeps the figures as "before" (docs/benchmarks-before.json); a later run shows
# them beside its own. --cpus pins every bench to those processors (taskset's list, e.g. 2,3:
# two, so that a client and its server thread both run), which steadies the figures on a
# shared machine. Uses the dev preset's build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
baseline=0
cpus=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --baseline) baseline=1; shift ;;
        --cpus) cpus="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--baseline] [--cpus LIST]" >&2; exit 2 ;;
    esac
done
pin=()
if [[ -n "$cpus" ]]; then
    command -v taskset >/dev/null || { echo "taskset is needed for --cpus" >&2; exit 2; }
    pin=(taskset -c "$cpus")
fi
# How the run was made, for the report: when, on how many processors, pinned or not, the load.
how="$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start, "
how+=$([[ -n "$cpus" ]] && echo "pinned to processors $cpus (taskset -c)" || echo "not pinned")

build=build/dev
cmake --preset dev >/dev/null
targets=()
for source in bench/bench_*.cpp; do
    targets+=(--target "$(basename "$source" .cpp)")
done
cmake --build --preset dev -j 3 "${targets[@]}" >/dev/null

out=$(mktemp -d "${TMPDIR:-/tmp}/ardela-bench-results-XXXXXX")
trap 'rm -rf "$out"' EXIT
for source in bench/bench_*.cpp; do
    name=$(basename "$source" .cpp)
    echo "running $name ($runs runs)" >&2
    QT_QPA_PLATFORM=offscreen "${pin[@]}" "$build/bench/$name" --benchmark_repetitions="$runs" \
        --benchmark_enable_random_interleaving=true --benchmark_format=json \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
done

# One first opening of the demonstration base under strace: its fsync and fdatasync calls.
if command -v strace >/dev/null; then
    strace -f -c -e trace=fsync,fdatasync -o "$out/fsync.txt" "${pin[@]}" "$build/bench/bench_local_server" \
        --benchmark_filter=BM_FirstOpeningDemoBase --benchmark_repetitions=1 >/dev/null 2>&1 || true
fi

python3 scripts/bench_report.py "$out" "$runs" "$baseline" "$how"
