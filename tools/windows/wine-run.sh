#!/usr/bin/env bash
# Runs a Windows program under wine in the build's own wine prefix, for ctest (the windows preset's
# CMAKE_CROSSCOMPILING_EMULATOR) and our scripts. The prefix is made on first use; a wine server
# is kept running between runs, its services started once, so a run does not wait ~3 s for them.
# `wine-run.sh --stop` ends the server.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${QUARDOVIN_WINEPREFIX:-$root/build/windows/wine}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko to install, and no menu entries or file types of the user's desktop touched.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# How long an idle server stays up, in seconds, so none is left for good when nobody stops it.
idle="${QUARDOVIN_WINE_IDLE:-120}"

if [[ "${1:-}" == --stop ]]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi
[[ $# -gt 0 ]] || { echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...] | --stop" >&2; exit 2; }

mkdir -p "$(dirname "$WINEPREFIX")"
# One run at a time makes the prefix and starts the server; ctest runs several at once. Nothing
# started here keeps the caller's output open, or ctest would wait for it, nor the lock (fd 9),
# or the next run would wait for the server to end.
(
  flock 9
  if [[ ! -f "$WINEPREFIX/.quardovin-ready" ]]; then
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w
    # The user's folders in the prefix are folders of its own, not links to the developer's
    # home, so nothing a program saves in Documents or Pictures lands there.
    find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l | while read -r link; do
      rm "$link" && mkdir "$link"
    done
    # A crash prints its backtrace; no dialog waits for a click.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1 9>&-
    wineserver -w
    touch "$WINEPREFIX/.quardovin-ready"
  fi
  if wineserver "-p$idle" </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
if [[ -z "${QUARDOVIN_WINE_LIMIT:-}" ]]; then
  exec wine "$@"
fi

# A test's run (QUARDOVIN_WINE_LIMIT=SECONDS): its output through a file, passed on at its end.
# Wine gives a console program a console host process that inherits the program's descriptors
# and at times outlives it; holding ctest's pipe, it kept ctest waiting to the test's timeout.
# The limit is the script's own, below ctest's, so that a test that hangs still shows its output.
log="$(mktemp "${TMPDIR:-/tmp}/quardovin-wine.XXXXXX")"
trap 'rm -f "$log"' EXIT
status=0
timeout -k 10 "$QUARDOVIN_WINE_LIMIT" wine "$@" >"$log" 2>&1 || status=$?
cat "$log"
if [[ $status -eq 124 ]]; then
  echo "wine-run.sh: $1 ran past ${QUARDOVIN_WINE_LIMIT} s and was stopped" >&2
elif [[ $status -ne 0 && ! -s "$log" ]]; then
  echo "wine-run.sh: wine ended with status $status and no output" >&2
fi
exit "$status"
