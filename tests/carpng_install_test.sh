#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and checks the tree: both programs, the desktop
# entry (as desktop-file-validate sees it), the metadata, the square icons, the man pages and
# the font notices. Usage: BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build="$1"
source="$2"
id="$3"
sides=(16 24 32 48 64 128 256 512)
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$root/stage" cmake --install "$build" --prefix /usr/local >"$root/install.log" ||
  fail "cmake --install: $(cat "$root/install.log")"
prefix="$root/stage/usr/local"

# Exactly these files, nothing else.
expected="$(
  printf '%s\n' bin/carpng bin/quardovin "share/applications/$id.desktop" \
    share/doc/quardovin/THIRD-PARTY.md share/man/man1/carpng.1 share/man/man6/quardovin.6 \
    "share/metainfo/$id.metainfo.xml"
  for side in "${sides[@]}"; do echo "share/icons/hicolor/${side}x${side}/apps/$id.png"; done
)"
expected="$(LC_ALL=C sort <<<"$expected")"
actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[[ "$actual" == "$expected" ]] || fail "installed tree differs:"$'\n'"$actual"
[[ -z "$(find "$root/stage" -mindepth 1 -maxdepth 1 ! -name usr)" ]] || fail "files outside the prefix"

for program in carpng quardovin; do
  [[ -x "$prefix/bin/$program" ]] || fail "bin/$program is not executable"
done
[[ "$("$prefix/bin/carpng" --version)" == carpng\ * ]] || fail "the installed carpng does not run"

entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
for line in "Type=Application" "Name=Quardovin" "Exec=quardovin --from-desktop" "Icon=$id" \
  "Terminal=false"; do
  grep -qx -- "$line" "$entry" || fail "the entry lacks $line"
done

# Each icon: a palette PNG as large as its folder says (width and height from the IHDR chunk).
for side in "${sides[@]}"; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/$id.png"
  header="$(od -An -tx1 -j12 -N14 "$icon" | tr -d ' \n')"
  printf -v want '49484452%08x%08x08' "$side" "$side"
  [[ "$header" == "${want}03" ]] || fail "icon $side: header $header, want ${want}03"
  # The shipped icon, never one the build drew: a cross build cannot run what it built.
  cmp -s "$icon" "$source/data/icons/${side}x${side}.png" || fail "icon $side is not the one in data/icons"
done

# The Makefile's install passes PREFIX and DESTDIR on to cmake --install of the release build.
recipe="$(env -u MAKEFLAGS -u MFLAGS make -s -n -C "$source" install PREFIX=/opt/q DESTDIR=/tmp/stage)"
grep -q 'DESTDIR="/tmp/stage" cmake --install build/release --prefix "/opt/q"' <<<"$recipe" ||
  fail "make install runs: $recipe"
echo "installed tree ok"
