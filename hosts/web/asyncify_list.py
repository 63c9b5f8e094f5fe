#!/usr/bin/env python3
"""Writes the functions Asyncify instruments in the page's program (one a line, for
ASYNCIFY_ONLY): every function from which a sleep can be reached through direct calls, read from
the program's own code. A sleep is a call of a sleeping import (the page's sleep, emscripten's
fsync) or of one of the named functions whose indirect calls lead to one (the program's polls,
which call the host through its table of virtual functions, the runner, which calls the program
through a std::function, the close and the exit procedures). The calls are read twice: as the
compiler made them (a link that binaryen leaves alone, so that a function it inlines later still
has its callers) and as binaryen optimises them for the site, which is what Asyncify reads. A
named function the code does not have stops the build: a poll renamed must not fall out of the
list unseen.

Usage: asyncify_list.py CALLS_WASM OPTIMISED_WASM OUT_FILE --imports NAME... --through NAME..."""

import argparse
import pathlib
import sys


class Reader:
    """Reads the WebAssembly binary encoding."""

    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def byte(self):
        value = self.data[self.at]
        self.at += 1
        return value

    def number(self, signed=False):
        """A LEB128 number."""
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if signed and b & 0x40 else result

    def unsigned(self):
        return self.number()

    def signed(self):
        return self.number(signed=True)

    def name(self):
        length = self.unsigned()
        self.at += length
        return self.data[self.at - length:self.at].decode('utf-8', 'replace')


def direct_calls(body):
    """The functions a body calls directly: the immediates of `call`. Every other instruction's
    immediates are read past; MVP with sign extension and the 0xFC prefix, as emscripten emits."""
    r = Reader(body)
    for _ in range(r.unsigned()):  # local declarations
        r.unsigned()
        r.byte()
    while r.at < len(body):
        op = r.byte()
        if op in (0x02, 0x03, 0x04):  # block type: empty, a value type or a type index
            if r.data[r.at] == 0x40 or r.data[r.at] >= 0x6F:
                r.at += 1
            else:
                r.signed()
        elif op == 0x10:
            yield r.unsigned()
        elif op == 0x11:
            r.unsigned()
            r.unsigned()
        elif op == 0x0E:
            for _ in range(r.unsigned() + 1):
                r.unsigned()
        elif op in (0x0C, 0x0D) or 0x20 <= op <= 0x26 or op == 0xD2:
            r.unsigned()
        elif op == 0x1C:
            r.at += r.unsigned()
        elif 0x28 <= op <= 0x3E:
            r.unsigned()
            r.unsigned()
        elif op in (0x3F, 0x40, 0xD0):
            r.byte()
        elif op in (0x41, 0x42):
            r.signed()
        elif op == 0x43:
            r.at += 4
        elif op == 0x44:
            r.at += 8
        elif op == 0xFC:
            sub = r.unsigned()
            if sub == 8:
                r.unsigned()
                r.byte()
            elif sub == 10:
                r.at += 2
            elif sub == 11:
                r.byte()
            elif sub in (12, 14):
                r.unsigned()
                r.unsigned()
            elif sub > 7:
                r.unsigned()
        elif op >= 0xFD:
            sys.exit(f'asyncify_list.py: instruction prefix 0x{op:X} is not read here')


def read_functions(path):
    """The names of the functions (imports first, by their import names), the bodies of those the
    module defines, and how many it imports."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b'\0asm':
        sys.exit(f'asyncify_list.py: {path} is no WebAssembly module')
    r = Reader(data, 8)
    imported, bodies, names = [], [], {}
    while r.at < len(data):
        section, size = r.byte(), r.unsigned()
        s = Reader(data[r.at:r.at + size])
        r.at += size
        if section == 2:
            for _ in range(s.unsigned()):
                s.name()
                field, kind = s.name(), s.byte()
                if kind == 0:
                    imported.append(field)
                    s.unsigned()
                elif kind in (1, 2):  # a table or a memory: its limits
                    if kind == 1:
                        s.byte()
                    flags = s.unsigned()
                    s.unsigned()
                    if flags & 1:
                        s.unsigned()
                else:
                    s.at += 2
        elif section == 10:
            for _ in range(s.unsigned()):
                length = s.unsigned()
                bodies.append(s.data[s.at:s.at + length])
                s.at += length
        elif section == 0 and s.name() == 'name':
            while s.at < len(s.data):
                kind, length = s.byte(), s.unsigned()
                end = s.at + length
                if kind == 1:
                    for _ in range(s.unsigned()):
                        index = s.unsigned()
                        names[index] = s.name()
                s.at = end
    if not names:
        sys.exit(f'asyncify_list.py: {path} names no functions (link it with --profiling-funcs)')
    count = len(imported)
    all_names = imported + [names.get(count + i, f'function {count + i}')
                            for i in range(len(bodies))]
    return all_names, bodies, count


def read_module(path):
    """The names of the functions (imports first, by their import names) and whom each calls."""
    names, bodies, imported = read_functions(path)
    return names, {imported + i: set(direct_calls(body)) for i, body in enumerate(bodies)}


def closure(calls, seeds):
    """The functions among `seeds` and every function that calls one of them, directly."""
    callers = {}
    for caller, callees in calls.items():
        for callee in callees:
            callers.setdefault(callee, set()).add(caller)
    found = set(seeds)
    todo = list(found)
    while todo:
        for caller in callers.get(todo.pop(), ()):
            if caller not in found:
                found.add(caller)
                todo.append(caller)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('calls', help='the program linked unoptimised, with names')
    parser.add_argument('optimised', help='the program linked as the site has it, with names')
    parser.add_argument('out')
    parser.add_argument('--imports', nargs='+', required=True)
    parser.add_argument('--through', nargs='+', required=True)
    args = parser.parse_args()
    names, calls = read_module(args.calls)
    index = {name: i for i, name in enumerate(names)}
    missing = [name for name in args.imports + args.through if name not in index]
    if missing:
        sys.exit('asyncify_list.py: the program has no ' + ', '.join(missing) +
                 ': the list of what sleeps must name what the code has')
    # As the compiler made them: a function inlined later into its callers sleeps in them.
    seeds = [index[name] for name in args.imports + args.through]
    sleeping = {names[i] for i in closure(calls, seeds)}
    # As the optimiser left them, which is what Asyncify reads: what is left of those, and any
    # function of its own making that calls one.
    names, calls = read_module(args.optimised)
    imported = len(names) - len(calls)
    sleeping = closure(calls, [i for i, name in enumerate(names) if name in sleeping])
    # emcc reads '.' as a space, '#' as '&' and '?' as ','; '*' matches any of them.
    listed = sorted(names[i].replace('.', '*') for i in sleeping if i >= imported)
    pathlib.Path(args.out).write_text(''.join(f'{name}\n' for name in listed), encoding='utf-8')


if __name__ == '__main__':
    main()
