#!/usr/bin/env bash
# `make bench`: the cost of presenting a frame (Google Benchmark), then the idle probe of the
# real program and of the naive poll loop under Xvfb. Expects the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build/release"
"$build/bench/quardovin_bench" --benchmark_min_time=0.5
python3 bench/idle_probe.py --binary "$build/quardovin" --naive "$build/bench/naive_poll_loop" \
  --seconds "${IDLE_SECONDS:-10}"
