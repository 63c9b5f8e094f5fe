#!/usr/bin/env python3
"""Checks that the source folders form the floors HACKING.md draws: each folder includes only the
folders it stands on, the program's folders reach the PC only through the headers the program
calls, the hosts reach it only through their door (pc/host.h) and the headers of plain data,
never through the global machine, the operating system's own headers appear only in os/, SDL's only in hosts/sdl/ and
emscripten's only in hosts/web/ and the page's entry, and no two units (a source and its header)
include each other, directly or round a loop.

Usage: layers.py [ROOT]   (the repository; default: the folder above tools/)
Exits 1 and names every offending include when a rule is broken."""

import os
import re
import sys

# The program's own folders, from the bottom: each may include the ones before it.
PROGRAM = ['program/' + name for name in ('mouse', 'screen', 'carfile', 'editing', 'shell')]
# The PC's headers the program calls.
PROGRAM_FACING = {'pc/' + name for name in (
    'console.h', 'dos.h', 'folder_checks.h', 'graph.h', 'interrupts.h', 'pascal_string.h',
    'rescue.h', 'runtime.h', 'start_values.h')}
HOSTS = ['hosts/window', 'hosts/sdl', 'hosts/web', 'hosts/script']
# The PC's headers a host may include: its door, and the plain data of what it shows (the
# machine's state, the colours, the fonts, the driver's pointer) and of the driver's registers.
HOST_FACING = {'pc/' + name for name in (
    'host.h', 'machine.h', 'palette.h', 'font_data.h', 'pointer_image.h', 'registers.h')}
# A host gets the machine from the PC's calls to it: naming the global is reaching round the door.
MACHINE_GLOBAL = re.compile(r'\bTheMachine\s*\(')

# What each folder may include besides itself (a folder of the tree, or one of its headers).
ALLOWED = {
    'os': set(),
    'pc': {'os'},
    'hosts/window': {'os', 'pc'},
    'hosts/sdl': {'os', 'pc', 'hosts/window'},
    'hosts/web': {'os', 'pc', 'hosts/window'},
    'hosts/script': {'os', 'pc'},
    'carpng': {'os', 'pc'} | set(PROGRAM),
    'app': {'os', 'pc', 'hosts', 'carpng'} | set(PROGRAM),
}
for i, folder in enumerate(PROGRAM):
    ALLOWED[folder] = set(PROGRAM[:i]) | PROGRAM_FACING
FOLDERS = list(ALLOWED)
# Folders outside the floors (tests, tools, benchmarks, fuzz targets) may include anything, but
# join the loop check.
OTHERS = ['tools', 'tests', 'bench', 'fuzz']

# Headers of the operating system (POSIX and Windows): only os/ includes them.
SYSTEM_HEADER = re.compile(
    r'^(unistd|fcntl|dirent|pwd|grp|signal|pthread|dlfcn|termios|poll|spawn|utime|'
    r'windows|winbase|winnt|io|direct|process|shlobj|shellapi|knownfolders|fileapi)\.h$'
    r'|^(sys|arpa|netinet|net)/')
# Window and page libraries, and the folders that may include them.
LIBRARY_HOMES = [
    (re.compile(r'^SDL'), {'hosts/sdl'}),
    (re.compile(r'^emscripten'), {'hosts/web', 'app'}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(root, folder):
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root).replace(os.sep, '/')


def unit(path):
    return os.path.splitext(path)[0]


def folder_of(path, folders):
    """The longest folder of `folders` that holds `path`, or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def may_include(folder, header):
    if header.startswith(folder + '/'):
        return True
    for allowed in ALLOWED[folder]:
        if header == allowed or header.startswith(allowed + '/'):
            return True
    return False


def check_include(path, folder, kind, header):
    """The problem with one include of `path` (in `folder`, or None outside the floors)."""
    if kind == '<':
        if SYSTEM_HEADER.search(header):
            if folder is not None and folder != 'os':
                return f'{path}: <{header}> is the operating system\'s: only os/ includes it'
            return None
        for pattern, homes in LIBRARY_HOMES:
            if pattern.search(header) and folder is not None and folder not in homes:
                return f'{path}: <{header}> belongs in {" or ".join(sorted(homes))}/ only'
        # The program's folders use the language's own headers only.
        if folder in PROGRAM and (header.endswith('.h') or '/' in header):
            return f'{path}: <{header}> is not a header of the language'
        return None
    if folder is None:
        return None
    target = folder_of(header, FOLDERS + ['hosts'])
    if target is None:
        return f'{path}: includes {header}, which is in no folder of the floors'
    if not may_include(folder, header):
        if folder in PROGRAM and target == 'pc':
            return f'{path}: includes {header}, which the program does not call'
        return f'{path}: includes {header}: {folder}/ does not stand on {target}/'
    if folder in HOSTS and target == 'pc' and header not in HOST_FACING:
        return f'{path}: includes {header}: a host reaches the PC through pc/host.h'
    return None


def check(root):
    problems = []
    graph = {}  # unit -> units it includes
    for top in sorted({f.split('/')[0] for f in FOLDERS} | set(OTHERS)):
        for path in sources(root, top):
            folder = folder_of(path, FOLDERS)
            if folder is None and top not in OTHERS:
                problems.append(f'{path}: is in no folder of the floors')
                continue
            with open(os.path.join(root, path), encoding='utf-8') as file:
                text = file.read()
            for kind, header in INCLUDE.findall(text):
                problem = check_include(path, folder, kind, header)
                if problem:
                    problems.append(problem)
                if kind == '"' and unit(header) != unit(path):
                    graph.setdefault(unit(path), set()).add(unit(header))
            if folder in HOSTS and MACHINE_GLOBAL.search(text):
                problems.append(f'{path}: names TheMachine(): a host gets the machine from the '
                                'PC\'s calls to it')
    return problems + loops(graph)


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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem, flush=True)
    if problems:
        print(f'{len(problems)} layering problem(s); see HACKING.md, "Layers"', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
