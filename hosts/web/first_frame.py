#!/usr/bin/env python3
"""Writes the page's module of the program's first frame (first_frame_data.js): the frame that
tools/first_frame.cpp, built with the page's program and run here in node, draws at the program's
first wait for input, as the page's host draws it. The page shows it on its canvas from its first
bytes (page/first_frame.js), before the program's code has come.

The frame goes in as its 16 colours and its distinct rows, each a string of runs, with the order
of the rows: every run two characters of ALPHABET, its colour in the high 4 of their 12 bits and
its length less one in the low 8 (a longer run is cut); every row of the frame two characters, the
number of its distinct row.

Usage: first_frame.py OUT_FILE COMMAND...   (the command that runs the tool: node and its script)"""

import pathlib
import subprocess
import sys

ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'


def fail(text):
    sys.exit(f'first_frame.py: {text}')


def read_frame(text):
    """(width, height, colours, rows of colour numbers) from the tool's output."""
    lines = text.split('\n')
    try:
        width, height = (int(n) for n in lines[0].split())
        colours = [int(c, 16) for c in lines[1].split()]
        rows = [[int(d, 16) for d in line] for line in lines[2:2 + height]]
    except ValueError:
        fail('the frame tool wrote something else than a frame')
    if len(colours) != 16 or len(rows) != height or any(len(row) != width for row in rows) \
            or lines[2 + height:] != ['']:
        fail(f'the frame tool wrote a frame of another shape than {width} x {height}')
    return width, height, colours, rows


def pair(number):
    return ALPHABET[number >> 6] + ALPHABET[number & 63]


def runs(row):
    out, x = [], 0
    while x < len(row):
        length = 1
        while x + length < len(row) and row[x + length] == row[x] and length < 256:
            length += 1
        out.append(pair(row[x] << 8 | (length - 1)))
        x += length
    return ''.join(out)


def decoded(width, rows_text, order_text):
    """The rows the page makes of the encoding, as first_frame.js does."""
    values = [ALPHABET.index(a) << 6 | ALPHABET.index(b)
              for a, b in zip(rows_text[::2], rows_text[1::2])]
    pixels = []
    for value in values:
        pixels += [value >> 8] * ((value & 255) + 1)
    distinct = [pixels[i:i + width] for i in range(0, len(pixels), width)]
    return [distinct[ALPHABET.index(a) << 6 | ALPHABET.index(b)]
            for a, b in zip(order_text[::2], order_text[1::2])]


def main():
    if len(sys.argv) < 3:
        fail('usage: first_frame.py OUT_FILE COMMAND...')
    out, command = sys.argv[1], sys.argv[2:]
    made = subprocess.run(command, capture_output=True, text=True)
    if made.returncode != 0:
        fail(f'the frame tool failed: {made.stderr.strip()}')
    width, height, colours, rows = read_frame(made.stdout)
    distinct = list(dict.fromkeys(tuple(row) for row in rows))
    if len(distinct) > 64 * 64:
        fail('the frame has more distinct rows than the encoding numbers')
    rows_text = ''.join(runs(row) for row in distinct)
    order_text = ''.join(pair(distinct.index(tuple(row))) for row in rows)
    if decoded(width, rows_text, order_text) != rows:
        fail('the encoding does not give the frame back')
    palette = ', '.join(f'0x{c:06X}' for c in colours)
    pathlib.Path(out).write_text(
        '// The program\'s first frame, made by hosts/web/first_frame.py from the program itself\n'
        '// (tools/first_frame.cpp): its colours, its distinct rows as runs, the order of its rows.\n'
        f"export const FIRST_FRAME = {{width: {width}, height: {height}, palette: [{palette}],\n"
        f"                             rows: '{rows_text}',\n"
        f"                             order: '{order_text}'}};\n", encoding='utf-8')


if __name__ == '__main__':
    main()
