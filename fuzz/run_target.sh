#!/usr/bin/env bash
# Runs one fuzz target over its seed corpus and regression cases: "replay" runs each input once,
# a number of seconds fuzzes that long, keeping new inputs and crashes in the work folder.
set -euo pipefail
binary=$1 mode=$2 seeds=$3 regressions=$4 work=${5:-}
[[ -x $binary ]] || { echo "no fuzz target at $binary (build the fuzz preset)" >&2; exit 1; }
[[ -d $seeds ]] || { echo "no seed corpus at $seeds" >&2; exit 1; }
# Absolute paths: the targets work in folders of their own.
binary=$(realpath "$binary") seeds=$(realpath "$seeds")
inputs=("$seeds")
[[ -d $regressions ]] && inputs+=("$(realpath "$regressions")")
if [[ $mode == replay ]]; then
  # Given files rather than folders, libFuzzer runs each once and fuzzes nothing.
  mapfile -t files < <(find "${inputs[@]}" -type f | sort)
  exec "$binary" "${files[@]}"
fi
# The longest input each target reads in full; libFuzzer would stop at its largest seed.
case $(basename "$binary") in
  fuzz_car_file_load) max_len=1024 ;;     # two pictures and more
  fuzz_editor_clicks) max_len=1201 ;;     # 300 presses of 4 bytes
  *) max_len=4096 ;;
esac
mkdir -p "$work"
work=$(realpath "$work")
exec "$binary" -max_total_time="$mode" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work" "${inputs[@]}"
