#!/usr/bin/env python3
"""tools/windows/deb_src.py on apt configurations of its own (a table of machines): the deb-src
entries it writes are those of the release's Debian entries that apt lacks, in either format of
sources file, and it writes nothing when there are none.
Usage: deb_src_test.py DEB_SRC"""

import os
import subprocess
import sys
import tempfile

KEY = "/usr/share/keyrings/debian-archive-keyring.gpg"
DEB822 = f"""Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: {KEY}

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main contrib
Signed-By: {KEY}
"""
THIRD_PARTY = """Types: deb
URIs: https://example.org/apt
Suites: nodistro
Components: main
"""
WANT_BOTH = f"""Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: {KEY}

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main contrib
Signed-By: {KEY}
"""

# Each case: the files under etc/apt, and the stanzas wanted (None: no file written).
CASES = {
    "deb822 entries, a third-party one left out": (
        {"sources.list.d/debian.sources": DEB822, "sources.list.d/other.sources": THIRD_PARTY},
        WANT_BOTH),
    "one-line entries with options, comments and a third-party suite": (
        {"sources.list": f"# the archive\ndeb [signed-by={KEY}] http://deb.debian.org/debian "
                         "bookworm main\ndeb https://example.org/apt cloud-sdk-bookworm main\n"},
        f"Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n"
        f"Components: main\nSigned-By: {KEY}\n"),
    "a disabled stanza and a folded field": (
        {"sources.list.d/debian.sources":
         "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n"
         "Components: main\n non-free-firmware\n\n"
         "Enabled: no\nTypes: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\n"
         "Components: main\n"},
        "Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n"
        "Components: main non-free-firmware\n"),
    "sources already there": (
        {"sources.list.d/debian.sources": DEB822.replace("Types: deb\n", "Types: deb deb-src\n")},
        None),
    "another release's entries only": (
        {"sources.list": "deb http://deb.debian.org/debian trixie main\n"}, None),
}
HEADER = "# Sources of the machine's Debian entries (tools/windows/build-libs.sh).\n"


def run(deb_src, files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "etc/apt/sources.list.d"))
        with open(os.path.join(root, "etc/os-release"), "w") as f:
            f.write('ID=debian\nVERSION_CODENAME=bookworm\n')
        for name, text in files.items():
            with open(os.path.join(root, "etc/apt", name), "w") as f:
                f.write(text)
        target = os.path.join(root, "etc/apt/sources.list.d/quardovin-windows-src.sources")
        first = subprocess.run([sys.executable, deb_src, "--root", root, target],
                               capture_output=True, text=True)
        written = open(target).read() if os.path.exists(target) else None
        # Run again, it finds its own file the same and leaves it.
        again = subprocess.run([sys.executable, deb_src, "--root", root, target],
                               capture_output=True, text=True)
        after = open(target).read() if os.path.exists(target) else None
        return first, written, again, after


def main():
    failures = []
    for name, (files, stanzas) in CASES.items():
        first, written, again, after = run(sys.argv[1], files)
        want = None if stanzas is None else HEADER + stanzas
        if first.returncode != 0 or again.returncode != 0:
            failures.append(f"{name}: exit codes {first.returncode}, {again.returncode}: "
                            f"{first.stderr.strip()} {again.stderr.strip()}")
        elif written != want:
            failures.append(f"{name}: wrote {written!r}, not {want!r}")
        elif after != written or again.stdout:
            failures.append(f"{name}: the second run changed the file or said {again.stdout!r}")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


main()
