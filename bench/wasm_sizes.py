#!/usr/bin/env python3
"""What a wasm module carries: the size of each section, and of each function's code by the names
of a build linked with them (emscripten's --profiling-funcs), largest first, with what each kind
of function adds up to (the program's and the PC's, libc++'s strings and containers, printf,
malloc, Asyncify's own, the start values', by the patterns below). For weighing what the page
could do without (bench/README.md).

Usage: wasm_sizes.py MODULE.wasm [--top N] [--grep REGEX]"""

import argparse
import collections
import pathlib
import re
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'hosts' / 'web'))
from asyncify_list import Reader, read_functions  # noqa: E402  (the page's wasm reader)

SECTIONS = {0: 'custom', 1: 'type', 2: 'import', 3: 'function', 4: 'table', 5: 'memory',
            6: 'global', 7: 'export', 8: 'start', 9: 'element', 10: 'code', 11: 'data',
            12: 'datacount'}

# The kinds of functions, by their names (demangled as --profiling-funcs writes them); the first
# that matches counts.
KINDS = [
    ('start values', r'KeepValue|KeepStartValues|pcStartValues|pcConstants'),
    ('asyncify', r'^asyncify_|^__asyncify'),
    ('static initialisers', r'_GLOBAL__sub_I_|__cxx_global_var_init|^__wasm_call_ctors'),
    ('printf and number formatting', r'printf|^fmt_|^pop_arg|^pad|^out$|^getint|__towrite|'
                                     r'__fwrite|^wctomb|^frexp|__stdio|__overflow'),
    ('libc++ strings', r'basic_string'),
    ('libc++ function', r'__function|std::__2::function'),
    ('libc++ containers', r'std::__2::(vector|__tree|deque|__hash|map|unordered|__split_buffer)'),
    ('libc++ other, the C++ run-time', r'std::__2::|^operator new|^operator delete|__cxa|'
                                       r'__cxxabi|abort_message'),
    ('malloc', r'malloc|^free$|^dlfree|^emmalloc|^claim_more_memory|^attempt_allocate|sbrk'),
    ('libc', r'^(mem|str|__)|^wasi_|^fd_|^__syscall|^qsort|^getenv|^is|^to(lower|upper)'),
    ('the program, the PC and the hosts', r'.'),
]


def sections(data):
    """(title, bytes) of each section, a custom one by its name."""
    r = Reader(data, 8)
    while r.at < len(data):
        start, kind = r.at, r.byte()
        size = r.unsigned()
        body = r.at
        title = SECTIONS.get(kind, f'section {kind}')
        if kind == 0:
            title = f'custom "{Reader(data, body).name()}"'
        r.at = body + size
        yield title, data[start:r.at]


def gzipped(data):
    return len(zlib.compress(data, 9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('module')
    parser.add_argument('--top', type=int, default=40, help='how many of the largest functions')
    parser.add_argument('--grep', help='only the functions whose names match')
    args = parser.parse_args()
    data = pathlib.Path(args.module).read_bytes()
    if data[:4] != b'\0asm':
        sys.exit(f'wasm_sizes.py: {args.module} is no WebAssembly module')

    print(f'{"section":<28} {"bytes":>9} {"gzip -9":>9}')
    for title, whole in sections(data):
        print(f'{title:<28} {len(whole):>9} {gzipped(whole):>9}')
    print(f'{"the module":<28} {len(data):>9} {gzipped(data):>9}')

    names, bodies, imported = read_functions(args.module)
    functions = [(len(body), names[imported + i], body) for i, body in enumerate(bodies)]
    if args.grep:
        functions = [f for f in functions if re.search(args.grep, f[1])]
    kinds = collections.OrderedDict((kind, [0, 0, b'']) for kind, _ in KINDS)
    for size, title, body in functions:
        kind = next(kind for kind, pattern in KINDS if re.search(pattern, title))
        kinds[kind][0] += 1
        kinds[kind][1] += size
        kinds[kind][2] += body
    print(f'\n{"kind of function":<36} {"count":>6} {"bytes":>9} {"gzip -9":>9}')
    for kind, (count, size, joined) in kinds.items():
        if count:
            print(f'{kind:<36} {count:>6} {size:>9} {gzipped(joined):>9}')

    print(f'\n{"function":<90} {"bytes":>7}')
    for size, title, _ in sorted(functions, key=lambda f: -f[0])[:args.top]:
        print(f'{title[:90]:<90} {size:>7}')


if __name__ == '__main__':
    main()
