#!/usr/bin/env bash
# `make bench`: what each action and presenting cost (Google Benchmark), then the window probes
# of the release binary and of the programs it is compared with under Xvfb; writes
# bench/RESULTS.md. Expects the release build. BENCH_RUNS, IDLE_SECONDS, BENCH_CLICKS and
# LIGHTHOUSE_RUNS make a shorter run. BENCH_BEFORE names the release program of an earlier version
# (BENCH_BEFORE_NAME what to call it), whose clicks are measured by turns with this one's.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build/release"
# What only the benchmarks need (the programs compared with), apart from what the tests need.
tools/install-deps.sh tools/deps/bench-debian.txt
runs="${BENCH_RUNS:-5}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quardovin-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# From the build folder: the journal's writes go to a folder of their own there, on the disk.
(cd "$build" && ./bench/quardovin_bench --benchmark_min_time=0.2 --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=false --benchmark_out="$scratch/benchmarks.json" \
  --benchmark_out_format=json)
python3 bench/window_probe.py --binary "$build/quardovin" \
  --without-journal "$build/bench/quardovin_without_journal" --bare "$build/bench/bare_window" \
  --naive "$build/bench/naive_poll_loop" --runs "$runs" --seconds "${IDLE_SECONDS:-10}" \
  --clicks "${BENCH_CLICKS:-10}" ${BENCH_BEFORE:+--before "$BENCH_BEFORE"} \
  --out "$scratch/probe.json"
# The page in headless Chromium beside a blank page (make bench builds the site first).
node bench/web_probe.mjs --site build/web/site --runs "$runs" --seconds "${IDLE_SECONDS:-10}" \
  --clicks "${BENCH_CLICKS:-10}" --out "$scratch/web.json"
# Lighthouse's scores, mobile and desktop, on the same site.
node bench/web_lighthouse.mjs --site build/web/site --runs "${LIGHTHOUSE_RUNS:-3}" \
  --out "$scratch/lighthouse.json"
# The editor's targets for a finger on phones and tablets, as shown and zoomed.
node bench/web_targets.mjs --site build/web/site > "$scratch/targets.md"
python3 bench/results.py --benchmarks "$scratch/benchmarks.json" --probe "$scratch/probe.json" \
  --web "$scratch/web.json" --lighthouse "$scratch/lighthouse.json" --targets "$scratch/targets.md" \
  --before-name "${BENCH_BEFORE_NAME:-the build before}" --out bench/RESULTS.md
