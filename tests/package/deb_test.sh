#!/usr/bin/env bash
# The Debian package that `make package` built: its build warning-free and its tests run, lintian
# without an error or a warning, the files it holds, and an install and a removal in a throw-away
# root that leave the programs working and then nothing behind.
# Usage: PACKAGE_DIR APP_ID VERSION   (PACKAGE_DIR: build/package, with the .deb and build.log)
set -euo pipefail
dir="$1"
id="$2"
version="$3"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
debs=("$dir"/quardovin_"$version"_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "no single quardovin_${version}_*.deb in $dir"
deb="${debs[0]}"
log="$dir/build.log"

# The packager's build: CMake, the compiler, the linker and debhelper warn of nothing under
# dpkg-buildflags, and dh_auto_test ran the tests.
warnings="$(grep -E '(^|: )warning: |^CMake (Deprecation )?Warning' "$log" || true)"
[[ -z "$warnings" ]] || fail "the package build warns:"$'\n'"$warnings"
grep -qE '^100% tests passed, 0 tests failed out of [0-9]+' "$log" || fail "the package build ran no tests"
grep -q -- '-D_FORTIFY_SOURCE=2' "$log" || fail "the package build did not use dpkg-buildflags"

tags="$(lintian --fail-on none "$deb" 2>/dev/null)"
bad="$(grep -E '^[EW]: ' <<<"$tags" || true)"
[[ -z "$bad" ]] || fail "lintian:"$'\n'"$bad"

expected="$(
  printf '%s\n' usr/bin/carpng usr/bin/quardovin "usr/share/applications/$id.desktop" \
    usr/share/doc/quardovin/THIRD-PARTY.md usr/share/doc/quardovin/changelog.gz \
    usr/share/doc/quardovin/copyright usr/share/man/man1/carpng.1.gz \
    usr/share/man/man6/quardovin.6.gz "usr/share/metainfo/$id.metainfo.xml"
  for side in 16 24 32 48 64 128 256 512; do
    echo "usr/share/icons/hicolor/${side}x${side}/apps/$id.png"
  done
)"
actual="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)"
[[ "$actual" == "$(LC_ALL=C sort <<<"$expected")" ]] || fail "the package holds:"$'\n'"$actual"
[[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$')" ]] ||
  fail "the package has maintainer scripts, which a throw-away root cannot run"

# Installed into an empty root of its own (the libraries it needs are this machine's).
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-bad-path)
"${dpkg[@]}" -i "$deb" >"$root.log" 2>&1 || fail "dpkg -i: $(cat "$root.log")"
rm -f "$root.log"
[[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' quardovin)" == \
  "install ok installed $version" ]] || fail "dpkg does not list quardovin $version as installed"

bin="$root/usr/bin"
[[ "$("$bin/carpng" --version)" == "carpng $version" ]] || fail "the installed carpng does not run"
"$bin/carpng" default-car "$root/car.mat"
"$bin/carpng" export "$root/car.mat" "$root/car.png" --picture left --scale 2 --square 32
cmp -s "$root/car.png" "$root/usr/share/icons/hicolor/32x32/apps/$id.png" ||
  echo "note: the 32 x 32 icon's bytes differ from this carpng's (the pixels are checked elsewhere)"
rm -f "$root/car.mat" "$root/car.png"

# The editor without a display: --version and --help on standard output, exit 0; a bad option
# exit 2 with the usage on standard error; the last line of --version names the notices, which
# the package installs there.
version_text="$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/quardovin" --version)" ||
  fail "quardovin --version without a display failed"
notices="$(tail -n 1 <<<"$version_text" | grep -o '/[^ ]*THIRD-PARTY.md' || true)"
[[ -n "$notices" && -f "$root$notices" ]] ||
  fail "the last line of --version names no installed notices: $(tail -n 1 <<<"$version_text")"
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/quardovin" --help | grep -q -- '--scale' ||
  fail "quardovin --help lists no --scale"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/quardovin" --bogus >"$root/out" 2>"$root/err"
code=$?
set -e
[[ $code -eq 2 && ! -s "$root/out" ]] && grep -q -- '--bogus' "$root/err" ||
  fail "quardovin --bogus: exit $code, stdout $(cat "$root/out"), stderr $(cat "$root/err")"
rm -f "$root/out" "$root/err"

# Removed as apt-get remove does: nothing is left but dpkg's own records.
"${dpkg[@]}" -r quardovin >/dev/null 2>&1 || fail "dpkg -r failed"
left="$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
  ! -path './var/lib/dpkg/*')"
[[ -z "$left" ]] || fail "removal left:"$'\n'"$left"
echo "package $(basename "$deb") ok"
