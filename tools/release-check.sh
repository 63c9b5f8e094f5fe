#!/usr/bin/env bash
# Shows that a release is the commit's alone: builds `make release` twice, from two clean clones of
# the same commit in two folders of different depth, one after the other (so at another time of
# day), the second in another time zone and with another umask, and compares every file of
# build/dist byte for byte. Exit code 0 when all are the same. Takes two full builds (about a
# quarter of an hour each on 4 cores); the clones stay in the work folder when they differ.
# Usage: release-check.sh [COMMIT]   (default HEAD; uncommitted changes are not built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
  echo "release-check.sh: checking $commit; the changes not committed are not in it" >&2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/quardovin-release-check.XXXXXX")"
first="$work/a"
second="$work/second/clone-of-the-same-commit"

build() {
  local tree="$1"
  shift
  git clone -q --no-hardlinks "$root" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  echo "== make release in $tree ($*)"
  local start=$SECONDS
  if ! (cd "$tree" && env "$@" make --no-print-directory release >"$tree.log" 2>&1); then
    tail -n 40 "$tree.log" >&2
    echo "release-check.sh: make release failed in $tree; its log is $tree.log" >&2
    exit 1
  fi
  echo "   built in $((SECONDS - start)) s"
}
build "$first" TZ=UTC
(umask 0002 && build "$second" TZ=Pacific/Chatham)

status=0
for file in $(cd "$first/build/dist" && ls); do
  if [[ ! -f "$second/build/dist/$file" ]]; then
    echo "only in the first build: $file"
    status=1
  elif cmp -s "$first/build/dist/$file" "$second/build/dist/$file"; then
    echo "same: $file"
  else
    echo "DIFFERENT: $file (diffoscope $first/build/dist/$file $second/build/dist/$file)"
    status=1
  fi
done
for file in $(cd "$second/build/dist" && ls); do
  [[ -f "$first/build/dist/$file" ]] || { echo "only in the second build: $file"; status=1; }
done
if (cd "$first/build/dist" && sha256sum --quiet -c SHA256SUMS); then
  echo "SHA256SUMS holds for every file"
else
  status=1
fi
if [[ $status -eq 0 ]]; then
  echo "The release of $commit is the same byte for byte in both builds:"
  cat "$first/build/dist/SHA256SUMS"
  rm -rf "$work"
else
  echo "release-check.sh: the builds differ; both are kept in $work" >&2
fi
exit "$status"
