#!/usr/bin/env python3
"""Writes into an apt .sources file (the argument) the deb-src entries that match the machine's
Debian entries (those of its release's suites) and that apt does not already have elsewhere.
--root DIR reads the machine's files (etc/os-release, etc/apt/) under DIR instead of /."""
import glob
import os
import re
import sys


def codename(root):
    with open(os.path.join(root, "etc/os-release"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    sys.exit("deb_src.py: /etc/os-release names no release")


def one_line_entries(path):
    """(types, options, uris, suites, components) of a sources.list file's entries."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            kind, rest = line.split(None, 1)
            options = {}
            match = re.match(r"\[([^]]*)\]\s*(.*)", rest)
            if match:
                for option in match.group(1).split():
                    key, _, value = option.partition("=")
                    options[key] = value
                rest = match.group(2)
            uri, suite, *components = rest.split()
            yield [kind], options, [uri], [suite], components


def deb822_entries(path):
    """The same of a .sources file's stanzas (continuation lines folded in, Enabled: no left out)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for stanza in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1].isspace() and key:
                fields[key] += " " + line.strip()
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if not fields.get("types") or fields.get("enabled", "yes").lower() == "no":
            continue
        options = {k: v for k, v in fields.items()
                   if k not in ("types", "uris", "suites", "components")}
        yield (fields["types"].split(), options, fields.get("uris", "").split(),
               fields.get("suites", "").split(), fields.get("components", "").split())


def main():
    args, root = sys.argv[1:], "/"
    if args[:1] == ["--root"] and len(args) >= 2:
        root, args = args[1], args[2:]
    if len(args) != 1:
        sys.exit("usage: deb_src.py [--root DIR] FILE.sources")
    target = args[0]
    release = codename(root)
    apt = os.path.join(root, "etc/apt")
    entries = []
    for path in [os.path.join(apt, "sources.list")] + sorted(
            glob.glob(os.path.join(apt, "sources.list.d/*.list"))):
        try:
            entries += one_line_entries(path)
        except FileNotFoundError:
            pass
    for path in sorted(glob.glob(os.path.join(apt, "sources.list.d/*.sources"))):
        if os.path.abspath(path) == os.path.abspath(target):
            continue
        entries += deb822_entries(path)
    have = {(u, s) for types, _, uris, suites, _ in entries if "deb-src" in types
            for u in uris for s in suites}
    stanzas = []
    for types, options, uris, suites, components in entries:
        if "deb" not in types:
            continue
        ours = [s for s in suites if s == release or s.startswith(release + "-")]
        uris = [u for u in uris if any((u, s) not in have for s in ours)]
        if not ours or not uris:
            continue
        lines = ["Types: deb-src", "URIs: " + " ".join(uris), "Suites: " + " ".join(ours),
                 "Components: " + " ".join(components)]
        signed = options.get("signed-by") or options.get("Signed-By")
        if signed:
            lines.append("Signed-By: " + signed)
        stanzas.append("\n".join(lines) + "\n")
    if not stanzas:
        return
    text = ("# Sources of the machine's Debian entries (tools/windows/build-libs.sh).\n"
            + "\n".join(stanzas))
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"Added the deb-src entries in {target}")


main()
