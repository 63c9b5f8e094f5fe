#!/usr/bin/env bash
# Builds static SDL2 and libpng for 64-bit Windows from Debian's sources into build/windows/prefix,
# once: a stamp of the versions and of the build's own files skips it until one of them changes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build/windows"
src="$out/src"
prefix="$out/prefix"
stamp="$prefix/.built"
# SDL2 is the native build's (libsdl2-dev); libpng the main suite's, whose source the archive
# still serves (the security suite's newer one is gone from it).
sdl_version=2.26.5+dfsg-1
png_version=1.6.39-2+deb12u5
want="libsdl2=$sdl_version libpng1.6=$png_version $(cat "$here/build-libs.sh" "$here/toolchain.cmake" |
  sha256sum | cut -d' ' -f1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
  echo "SDL2 and libpng for Windows are built ($prefix)"
  exit 0
fi
start=$SECONDS

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
$sudo "$here/deb_src.py" /etc/apt/sources.list.d/quardovin-windows-src.sources
# Another apt-get (another build's, someone's install) may hold the package lists' lock, which
# apt-get update does not wait for: tried again while it is held, for up to ten minutes.
mkdir -p "$out"
for try in $(seq 120); do
  if $sudo apt-get -o DPkg::Lock::Timeout=600 update -q 2>"$out/apt-update.err"; then
    break
  fi
  if ! grep -q "Could not get lock" "$out/apt-update.err" || [[ $try -eq 120 ]]; then
    cat "$out/apt-update.err" >&2
    exit 1
  fi
  sleep 5
done

rm -rf "$src" "$prefix" "$out/libs"
mkdir -p "$src"
(cd "$src" && apt-get source -q "libsdl2=$sdl_version" "libpng1.6=$png_version")

# Each library as CMake builds it static with our toolchain, installed into the prefix.
build() {
  local name="$1" dir="$2"
  shift 2
  cmake -S "$dir" -B "$out/libs/$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@" >"$out/libs/$name.log" 2>&1 &&
    cmake --build "$out/libs/$name" --target install >>"$out/libs/$name.log" 2>&1 || {
    tail -n 40 "$out/libs/$name.log" >&2
    echo "Building $name for Windows failed; the whole log is $out/libs/$name.log" >&2
    exit 1
  }
}
mkdir -p "$out/libs"
# Only what the program's window uses: video with its events, timers and threads, drawn through
# the window surface (GDI), and Windows' message box. No audio, renderer, 3D or game input, and
# no SDL2main: the programs keep their own main, which mingw-w64 starts in a program of the
# desktop (-mwindows) as well.
# The two side by side: each one's configure step waits more than it computes.
build sdl2 "$(echo "$src"/libsdl2-*/)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_XINPUT=OFF \
  -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF &
sdl2=$!
build libpng "$(echo "$src"/libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF &
libpng=$!
# Both waited for, so that neither is left running when the other fails.
failed=0
wait "$sdl2" || failed=1
wait "$libpng" || failed=1
[[ $failed -eq 0 ]]
echo "$want" >"$stamp"
echo "Built SDL2 and libpng for Windows in $((SECONDS - start)) s ($prefix)"
