#!/usr/bin/env bash
# The man pages tell what the programs do: every option of quardovin --help and every command
# and option of carpng --help in its page, and quardovin(6) on the ends that save, the journal,
# the rescue files and the undo steps kept. Usage: QUARDOVIN CARPNG SOURCE_DIR
set -euo pipefail
quardovin="$1"
carpng="$2"
source="$3"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
editor="$source/man/quardovin.6"
tool="$source/man/carpng.1"

# man(7) writes a hyphen of an option as \-.
escaped() { sed 's/-/\\-/g' <<<"$1"; }

help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$quardovin" --help)"
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "$(escaped "$option")" "$editor" || fail "quardovin.6 does not mention $option"
done

help="$("$carpng" --help)"
for command in $(sed -n 's/^  carpng \([a-z][a-z-]*\) .*/\1/p' <<<"$help"); do
  grep -qxF -- ".B carpng $(escaped "$command")" "$tool" ||
    fail "carpng.1 has no synopsis of $command"
  grep -qxF -- ".B $(escaped "$command")" "$tool" || fail "carpng.1 does not explain $command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "$(escaped "$option")" "$tool" || fail "carpng.1 does not mention $option"
done

# The ends that save, and what keeps a drawing when nothing could.
for word in SIGINT SIGTERM SIGHUP SIGKILL 'display was' nohup XDG_STATE_HOME journal \
  'quardovin/rescue/' 'from\-desktop'; do
  grep -qF -- "$word" "$editor" || fail "quardovin.6 does not tell of $word"
done
# The undo steps the editor's history keeps, as the page writes the number (1,000).
steps="$(sed -n 's/.*kStepLimit = \([0-9]*\);.*/\1/p' "$source/program/editing/picture_history.h")"
[[ -n "$steps" ]] || fail "no kStepLimit in program/editing/picture_history.h"
written="$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$steps")"
grep -q "The last $written changes are kept" "$editor" ||
  fail "quardovin.6 does not say that the last $written changes are kept"
echo "man pages ok"
