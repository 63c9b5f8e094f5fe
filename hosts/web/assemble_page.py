#!/usr/bin/env python3
"""Writes the site's index.html: the page of hosts/web/page/index.html with its style sheet and its
script put inside it, so that a visit fetches index.html, quardovin.js and quardovin.wasm and
nothing else.

The script is the page's modules (main.js and what it imports, each an ES module of its own) made
one classic script: each module a function scope of its own, run once in the order of its imports,
its exports handed to the modules that import them. Only the forms the page uses are taken, and
anything else is refused, so that what runs is what the modules say:
  import {a, b as c} from './module.js';
  export function f() / export async function f() / export const x = ... / export class C
An exported binding is never reassigned (no `export let`): the modules share state through the
objects they export.

A module the page folder does not hold is taken from the folder --generated names (what the
build makes: the program's first frame). With --minify NODE TERSER BUILD_FOLDER the script goes in
minified by terser, and its source map (page.js.map, beside OUT_FILE) leads back to the script as
made, which is kept in BUILD_FOLDER (page.js) and carried inside the map.

Usage: assemble_page.py PAGE_FOLDER OUT_FILE [--generated FOLDER] [--minify NODE TERSER BUILD_FOLDER]"""

import argparse
import pathlib
import re
import subprocess
import sys

IMPORT = re.compile(r"^import \{([^}]*)\} from '\./([a-z_]+\.js)';\n", re.M)
EXPORT = re.compile(r'^export (?:async function\*?|function\*?|const|class) ([A-Za-z_$][\w$]*)', re.M)
ANY_IMPORT = re.compile(r'^import\b', re.M)
ANY_EXPORT = re.compile(r'^export\b', re.M)
NAME = re.compile(r'^[A-Za-z_$][\w$]*$')


def fail(text):
    sys.exit(f'assemble_page.py: {text}')


class Module:
    def __init__(self, folder, file):
        self.file = file
        self.var = '$' + file[:-3]
        source = (folder / file).read_text(encoding='utf-8')
        self.imports = []  # (module file, [(exported name, local name)])
        for names, module in IMPORT.findall(source):
            pairs = []
            for item in names.split(','):
                parts = item.split()
                if not parts:
                    continue
                if len(parts) == 1:
                    parts = [parts[0], 'as', parts[0]]
                if len(parts) != 3 or parts[1] != 'as' or not all(NAME.match(p) for p in parts[::2]):
                    fail(f'{file}: cannot read the import of {item.strip()!r}')
                pairs.append((parts[0], parts[2]))
            self.imports.append((module, pairs))
        body = IMPORT.sub('', source)
        if ANY_IMPORT.search(body):
            fail(f'{file}: an import other than "import {{...}} from \'./module.js\';"')
        self.exports = EXPORT.findall(body)
        body = EXPORT.sub(lambda m: m.group(0)[len('export '):], body)
        if ANY_EXPORT.search(body):
            fail(f'{file}: an export other than a function, a const or a class')
        self.body = body


def ordered(folders, entry):
    """The modules from `entry` on, each after the modules it imports, each from the first of
    `folders` that holds it."""
    done, order = {}, []

    def visit(file, path):
        if file in path:
            fail(f'modules that import each other: {" -> ".join([*path, file])}')
        if file in done:
            return done[file]
        holding = [folder for folder in folders if (folder / file).is_file()]
        if not holding:
            fail(f'{path[-1]} imports {file}, which is not in {" or ".join(map(str, folders))}')
        module = Module(holding[0], file)
        for imported, names in module.imports:
            other = visit(imported, [*path, file])
            for name, _ in names:
                if name not in other.exports:
                    fail(f'{file} imports {name}, which {imported} does not export')
        done[file] = module
        order.append(module)
        return module

    visit(entry, [])
    return order


def script(folders, entry):
    parts = ["'use strict';\n(() => {\n"]
    for module in ordered(folders, entry):
        parts.append(f'// {module.file}\nconst {module.var} = (() => {{\n')
        for imported, names in module.imports:
            fields = ', '.join(name if name == local else f'{name}: {local}' for name, local in names)
            parts.append(f'const {{{fields}}} = ${imported[:-3]};\n')
        parts.append(module.body)
        parts.append(f'return {{{", ".join(module.exports)}}};\n}})();\n')
    parts.append('})();\n')
    return ''.join(parts)


def minified(code, site, node, terser, build):
    """`code` as terser minifies it, its map written into `site` as page.js.map."""
    readable = pathlib.Path(build) / 'page.js'
    readable.write_text(code, encoding='utf-8')
    small = pathlib.Path(build) / 'page.min.js'
    subprocess.run([node, terser, str(readable), '--compress', '--mangle', '--source-map',
                    f"base='{build}',url='page.js.map',includeSources", '-o', str(small)],
                   check=True)
    (site / 'page.js.map').write_bytes(pathlib.Path(f'{small}.map').read_bytes())
    return small.read_text(encoding='utf-8')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page', type=pathlib.Path)
    parser.add_argument('out', type=pathlib.Path)
    parser.add_argument('--generated', type=pathlib.Path)
    parser.add_argument('--minify', nargs=3, metavar=('NODE', 'TERSER', 'BUILD_FOLDER'))
    args = parser.parse_args()
    page, out = args.page, args.out
    code = script([page] + ([args.generated] if args.generated else []), 'main.js')
    if args.minify:
        code = minified(code, out.parent, *args.minify)
    html = (page / 'index.html').read_text(encoding='utf-8')
    parts = {
        '<link rel="stylesheet" href="page.css">':
            '<style>\n' + (page / 'page.css').read_text(encoding='utf-8') + '</style>',
        '<script type="module" src="main.js"></script>':
            '<script>\n' + code + '\n</script>',
    }
    for tag, inline in parts.items():
        if html.count(tag) != 1:
            fail(f'{tag} is not once in index.html')
        html = html.replace(tag, inline)
    out.write_text(html, encoding='utf-8')


if __name__ == '__main__':
    main()
