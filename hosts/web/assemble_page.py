#!/usr/bin/env python3
"""Writes the site's index.html: the page of hosts/web/page/index.html with its style sheet and its script
put inside it, so that a visit fetches index.html, quardovin.js and quardovin.wasm and nothing else.

Usage: assemble_page.py PAGE_FOLDER OUT_FILE"""

import pathlib
import sys


def main():
    page, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    html = (page / 'index.html').read_text(encoding='utf-8')
    parts = {
        '<link rel="stylesheet" href="page.css">':
            '<style>\n' + (page / 'page.css').read_text(encoding='utf-8') + '</style>',
        '<script src="page.js"></script>':
            '<script>\n' + (page / 'page.js').read_text(encoding='utf-8') + '</script>',
    }
    for tag, inline in parts.items():
        if html.count(tag) != 1:
            sys.exit(f'assemble_page.py: {tag} is not once in index.html')
        html = html.replace(tag, inline)
    out.write_text(html, encoding='utf-8')


if __name__ == '__main__':
    main()
