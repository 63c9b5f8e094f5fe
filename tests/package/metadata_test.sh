#!/usr/bin/env bash
# The desktop metadata and the man pages as their checkers see them: desktop-file-validate,
# appstreamcli, man --warnings (groff), one application id and one version throughout, and every
# section the pages must have. Usage: SOURCE_DIR APP_ID VERSION
set -euo pipefail
source="$1"
id="$2"
version="$3"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

entry="$source/data/$id.desktop"
metainfo="$source/data/$id.metainfo.xml"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
appstreamcli validate --no-net --no-color "$metainfo" || fail "appstreamcli refuses $metainfo"

# The id names the entry, its icon, the component and what it launches.
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
grep -qx "Exec=quardovin --from-desktop" "$entry" || fail "the entry does not start quardovin"
grep -qx "StartupWMClass=quardovin" "$entry" || fail "the entry does not match the window's class"
grep -q "<id>$id</id>" "$metainfo" || fail "the component's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the component does not launch $id.desktop"
# No MIME type: the program opens no file it is given (see README, "Desktop").
! grep -q '^MimeType=' "$entry" || fail "the entry claims a MIME type"

# The project's version is the package's, the newest release's and the man pages'.
head -n 1 "$source/debian/changelog" | grep -q "^quardovin ($version) " ||
  fail "debian/changelog does not start with version $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"

for page in "$source/man/quardovin.6" "$source/man/carpng.1"; do
  grep -q "^\.TH .* \"Quardovin $version\" " "$page" || fail "$page is not of version $version"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "man --warnings on $page: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || fail "$page has no section $section"
  done
done
# The page lists every run-time error number the DOS services give (pc/dos_system.h).
for code in 2 3 4 5 100 101 150 160 161 162 203; do
  grep -q "^\.B.* $code\b\|^\.B $code$" "$source/man/quardovin.6" ||
    fail "quardovin.6 does not explain exit status $code"
done
echo "metadata and man pages ok"
