#!/usr/bin/env python3
"""Checks that the source folders form layers: a folder includes only folders below it, the
program's folders reach the platform only through the headers the program calls, and no two
units (a source and its header) include each other, directly or round a loop.

Usage: layers.py [ROOT]   (the repository; default: the folder above tools/)
Exits 1 and names every offending include when a rule is broken."""

import os
import re
import sys

# From the bottom: each folder may include itself and the folders before it.
LAYERS = ['platform', 'mouse', 'screen', 'carfile', 'editing', 'shell', 'app']
# The program's own folders, and the platform headers they may include.
SYSTEM = {'mouse', 'screen', 'carfile', 'editing', 'shell'}
PROGRAM_FACING = {'platform/' + name for name in (
    'console.h', 'dos.h', 'folder_checks.h', 'graph.h', 'interrupts.h', 'pascal_string.h',
    'rescue.h', 'runtime.h')}
# Folders outside the layers (tests, tools) may include any layer, but join the loop check.
OTHERS = ['tools', 'tests', 'bench', 'fuzz']

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(root, folder):
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root).replace(os.sep, '/')


def unit(path):
    return os.path.splitext(path)[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    root = os.path.abspath(root)
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    problems = []
    graph = {}  # unit -> units it includes
    for folder in LAYERS + OTHERS:
        for path in sources(root, folder):
            with open(os.path.join(root, path), encoding='utf-8') as file:
                text = file.read()
            for kind, header in INCLUDE.findall(text):
                if kind == '<':
                    # The program's folders use the language's own headers only: no SDL, no
                    # POSIX, no host.
                    if folder in SYSTEM and (header.endswith('.h') or '/' in header):
                        problems.append(f'{path}: <{header}> is not a header of the language')
                    continue
                target = header.split('/')[0]
                if folder in rank and target in rank and rank[target] > rank[folder]:
                    problems.append(f'{path}: includes {header}, from {target}/ above {folder}/')
                if folder in SYSTEM and target == 'platform' and header not in PROGRAM_FACING:
                    problems.append(f'{path}: includes {header}, which the program does not call')
                if unit(header) != unit(path):
                    graph.setdefault(unit(path), set()).add(unit(header))
    problems += loops(graph)
    for problem in problems:
        print(problem, flush=True)
    if problems:
        print(f'{len(problems)} layering problem(s); see HACKING.md, "Layers"', file=sys.stderr)
        return 1
    return 0


def loops(graph):
    """Every loop of units, as one line each (Tarjan's strongly connected components)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append('units include each other: ' + ' -> '.join(sorted(component)))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


if __name__ == '__main__':
    sys.exit(main())
