#!/usr/bin/env python3
"""Makes the fuzz targets' seed corpora: a few small inputs each, in the encoding the target reads.

Usage: make_corpus.py --out DIR   (writes DIR/<target>/<name> for every target)
"""
import argparse
import os

ENTER, BACKSPACE, UP, DOWN = b"\r", b"\x08", b"\x00\x48", b"\x00\x50"


def car_file_load():
    """Car file contents: every length around the two picture boundaries, and odd bytes."""
    pattern = bytes((i * 7 + i // 15) % 16 for i in range(900))
    seeds = {f"len{n}": pattern[:n] for n in (0, 1, 224, 225, 226, 449, 450, 451, 900)}
    seeds["high-bytes"] = bytes(range(256)) + bytes(range(255, 61, -1))
    seeds["all-ff"] = b"\xff" * 450
    return seeds


def catalogue_names():
    """Entries "kind byte + system name", separated by NUL (kinds as the target numbers them)."""
    FILE, SHORT, LINK_IN, LINK_OUT, LINK_DIR, FOLDER, FIFO, DANGLING = range(8)

    def entries(*items):
        # The kind byte counts modulo 8; 0x40 keeps it clear of the NUL between entries.
        return b"\x00".join(bytes([0x40 + kind]) + name for kind, name in items)

    return {
        "plain": entries((FILE, b"CAR1.MAT"), (FILE, b"B.MAT"), (FILE, b"NOTE.TXT")),
        "cases": entries((FILE, b"car1.mat"), (FILE, b"CAR1.MAT"), (FILE, b"Car1.Mat"),
                         (SHORT, b"cAR2.mAT")),
        "not-dos": entries((FILE, b"LONGERNAME.MAT"), (FILE, b".HIDDEN.MAT"), (FILE, b"A B.MAT"),
                           (FILE, "É.MAT".encode()), (FILE, b"X.MATT"), (FILE, b"X.MA"),
                           (FILE, b"\x01\x7f.MAT"), (FILE, b"OK.MAT")),
        "links": entries((FILE, b"REAL.MAT"), (LINK_IN, b"LINK.MAT"), (LINK_OUT, b"OUT.MAT"),
                         (LINK_OUT, b"OUT2.MAT"), (LINK_DIR, b"DIR.MAT"), (DANGLING, b"GONE.MAT")),
        "specials": entries((FOLDER, b"SUB.MAT"), (FIFO, b"PIPE.MAT"), (FILE, b"sub.mat"),
                            (FILE, b"PIPE.mat")),
        "long-names": entries((FILE, b"A" * 255), (FILE, b"B" * 251 + b".MAT"),
                              (FILE, b"C" * 300 + b".MAT"), (FILE, b"SHORT.MAT")),
        "punctuation": entries((FILE, b"A-B.MAT"), (FILE, b"$$.MAT"), (FILE, b"{~}.MAT"),
                               (FILE, b"12345678.MAT"), (FILE, b"123456789.MAT")),
    }


def menu_keys():
    """First byte: the folder (0 no cars, 1 one car, 2 twelve, 3 no folder); then key codes,
    an extended key as 0 and its scan code."""
    return {
        "new-car": b"\x00" + ENTER + b"abc123" + ENTER,
        "new-car-edited": b"\x01" + ENTER + b"abcdefghij" + BACKSPACE * 3 + b"x" + ENTER,
        "existing-name": b"\x01" + ENTER + b"car1" + ENTER + b"q" + b"car2" + ENTER,
        "copy": b"\x01" + DOWN + ENTER + ENTER + b"copy" + ENTER,
        "scroll": b"\x02" + DOWN + ENTER + DOWN * 14 + UP * 3 + ENTER + b"last" + ENTER,
        "none-row": b"\x02" + DOWN + ENTER + UP + UP + ENTER + UP + ENTER,
        "no-files": b"\x00" + DOWN + ENTER + ENTER + DOWN + ENTER,
        "exit": b"\x03" + UP + ENTER,
        "letters-as-arrows": b"\x02HP" + b"P" + ENTER + b"\x00\x31" + b"zz" + ENTER,
        "empty-name": b"\x01" + ENTER + ENTER + DOWN + DOWN + ENTER,
    }


def editor_clicks():
    """First byte: bit 0 starts from a copy of an existing car. Then 4 bytes a press: aim (bit 7:
    drag), and three bytes the aim reads (0 anywhere, 1 left cell, 2 right cell, 3 palette,
    4 mirror, 5 copy to left, 6 copy to right, 7 RESET, all modulo 8; 127 EXIT)."""
    def press(aim, a=0, b=0, c=0, drag=False):
        return bytes([aim | (0x80 if drag else 0), a, b, c])

    paint = press(3, 12) + press(1, 3, 4 * 15 + 2) + press(3, 4) + press(2, 14, 14 * 15 + 1)
    return {
        "paint-new": b"\x00" + paint,
        "paint-copy": b"\x01" + paint,
        "tools": b"\x01" + paint + press(4) + press(5) + press(6) + press(7) + paint,
        "reset-after-paint": b"\x00" + paint + press(7),
        "anywhere": b"\x00" + press(0, 200, 100, 0) + press(0, 255, 255, 255) + press(0, 90, 90, 9),
        "drags": b"\x01" + press(1, 5, 5, 5, drag=True) + press(6, 1, 2, 3, drag=True),
        "exit-early": b"\x01" + paint + press(0x7F, 1, 1) + paint,
        "buttons": b"\x00" + press(1, 1, 1, 0x08) + press(1, 2, 2, 0x30) + press(3, 9, 0, 0x38),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for target, make in (("car_file_load", car_file_load), ("catalogue_names", catalogue_names),
                         ("menu_keys", menu_keys), ("editor_clicks", editor_clicks)):
        folder = os.path.join(args.out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in make().items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
