#!/usr/bin/env bash
# Builds every file a user downloads into build/dist/, with SHA256SUMS: the Debian package, the
# Windows zip and installer, and the site as an archive. Everything takes the commit's own time
# (SOURCE_DATE_EPOCH), never the clock, so that the same commit gives the same bytes in any folder
# at any hour (tools/release-check.sh shows it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
# Names sort and text reads the same whoever builds.
export LC_ALL=C.UTF-8 TZ=UTC
version="$(dpkg-parsechangelog -S Version)"
if [[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
  echo "release.sh: the tree has changes that are not committed: what is built is not the commit" >&2
fi

# The package's own tests are make test's: its build here is the same without them.
make --no-print-directory web windows
DEB_BUILD_OPTIONS=nocheck make --no-print-directory package

dist=build/dist
rm -rf "$dist"
mkdir -p "$dist"
cp build/quardovin_"$version"_*.deb "$dist/"
cp build/windows/quardovin-"$version"-win64.zip build/windows/quardovin-"$version"-setup.exe "$dist/"
# The site as it is served, in a fixed order with fixed owners and times; gzip keeps no name or
# time of its own.
site="quardovin-$version-site"
tar -C build/web --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mode='u=rwX,go=rX' --mtime="@$SOURCE_DATE_EPOCH" --transform "s,^site,$site," -cf - site |
  gzip -n -9 >"$dist/$site.tar.gz"
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*
(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "The release of $(git log -1 --format='%h (%cd)' --date=iso-strict) is in $dist:"
cat "$dist/SHA256SUMS"
