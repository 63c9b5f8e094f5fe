#!/usr/bin/env bash
# Builds the Debian package as a build machine does, from a clean copy of the tree (the files git
# knows, committed or not) in build/package/, and copies the .deb to build/. The build's log stays
# in build/package/build.log for the package test.
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(dpkg-parsechangelog -S Version)"
work=build/package
tree="$work/quardovin-$version"
rm -rf "$work" build/quardovin_*.deb
mkdir -p "$tree"
# The tree's files: those git knows and does not ignore, or, outside a git checkout (a source
# tarball), everything but build/.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -type f -printf '%P\0'
  fi
}
files | while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$tree"
echo "Building the Debian package in $tree (log: $work/build.log)"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -b -jauto) >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log" >&2
  echo "dpkg-buildpackage failed; the whole log is $work/build.log" >&2
  exit 1
fi
rm -rf "$tree"
cp "$work"/quardovin_"$version"_*.deb build/
ls build/quardovin_"$version"_*.deb
