#!/usr/bin/env bash
# Packs the Windows build: quardovin-VERSION-win64.zip (the programs, the licence, the
# third-party notices and README.txt, as Windows text files) and the installer
# quardovin-VERSION-setup.exe (packaging/windows/quardovin.nsi), into the --out folder. The
# programs go without their debug sections, which stay beside the build in --out/symbols for
# crash reports (each program names its file there, .gnu_debuglink). The same files give the same
# zip and installer: every time in them is SOURCE_DATE_EPOCH (else the last commit's).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
usage="usage: package.sh --version V --quardovin EXE --console COM --carpng EXE --icon ICO --out DIR"
version="" quardovin="" console="" carpng="" icon="" out=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --version) version="$2" ;;
    --quardovin) quardovin="$2" ;;
    --console) console="$2" ;;
    --carpng) carpng="$2" ;;
    --icon) icon="$2" ;;
    --out) out="$2" ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done
[[ -n "$version" && -f "$quardovin" && -f "$console" && -f "$carpng" && -f "$icon" && -n "$out" ]] || {
  echo "$usage" >&2
  exit 2
}
# makensis reads its files from the script's folder.
icon="$(realpath "$icon")"
# Windows wants four parts in a version, 1.0 as 1.0.0.0.
version4="$version"
while [[ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]]; do version4="$version4.0"; done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage"
# What is shipped is stripped; its debug sections are kept in symbols/ under the same name.
objcopy=x86_64-w64-mingw32-objcopy
symbols="$out/symbols"
rm -rf "$symbols"
mkdir -p "$symbols"
ship() {
  local from="$1" name="$2"
  "$objcopy" --only-keep-debug "$from" "$symbols/$name.debug"
  (cd "$symbols" && "$objcopy" --strip-all --add-gnu-debuglink="$name.debug" "$from" "$stage/$name")
}
ship "$quardovin" quardovin.exe
ship "$console" quardovin.com
ship "$carpng" carpng.exe
# Text with CR LF line ends, which every Windows editor shows as lines.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$root/THIRD-PARTY.md" "$stage/THIRD-PARTY.txt"
sed "s/@VERSION@/$version/g" "$root/packaging/windows/README.txt" >"$stage/README.txt.lf"
crlf "$stage/README.txt.lf" "$stage/README.txt"
rm "$stage/README.txt.lf"

# The same files give the same zip and installer: one time for all (SOURCE_DATE_EPOCH, else the
# last commit's, else now), which NSIS keeps for each file as well; no extra attributes in the
# zip, fixed modes, a fixed order.
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
files=(quardovin.exe quardovin.com carpng.exe README.txt LICENSE.txt THIRD-PARTY.txt)
# The modes too, which the zip keeps: not whatever umask the builder has.
(cd "$stage" && chmod 0755 quardovin.exe quardovin.com carpng.exe &&
  chmod 0644 README.txt LICENSE.txt THIRD-PARTY.txt && touch -d "@$epoch" "${files[@]}")
zip="$out/quardovin-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -q -X -9 "$zip" "${files[@]}")

setup="$out/quardovin-$version-setup.exe"
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
  -DSTAGE="$stage" -DICON="$icon" -DOUTFILE="$setup" "$root/packaging/windows/quardovin.nsi"
touch -d "@$epoch" "$zip" "$setup"
ls -l "$zip" "$setup"
