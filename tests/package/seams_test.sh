#!/usr/bin/env bash
# The shipped programs carry none of the tests' seams (the file calls' fault injection, the heap's
# limit, the driver's call log, the globals' start values put back), while the test program, built from the same code, carries them
# all: a seam found by name in the one and missing in the other.
# Usage: TEST_PROGRAM SHIPPED_PROGRAM...   (NM names another nm, as the Windows build's)
set -euo pipefail
tests="$1"
shift
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The seams, as nm -C names their symbols.
seams=('os::faults::' 'SetHeapLimit' 'pc::DriverCallLog' 'pc::ClearDriverCallLog'
  'pc::RestoreStartValues')

nm="${NM:-nm}"
symbols=$("$nm" -C "$tests") || fail "nm cannot read $tests"
for seam in "${seams[@]}"; do
  grep -qF "$seam" <<<"$symbols" || fail "the test program has no $seam: the check looks for the wrong name"
done
for program in "$@"; do
  [[ -x "$program" ]] || fail "no program $program"
  symbols=$("$nm" -C "$program") || fail "nm cannot read $program"
  [[ -n "$symbols" ]] || fail "$program has no symbols to look at"
  for seam in "${seams[@]}"; do
    if grep -F "$seam" <<<"$symbols" >&2; then fail "$program carries $seam"; fi
  done
  echo "$program: no test seam"
done
