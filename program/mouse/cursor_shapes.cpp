// The four ready-made pointer shapes of the mouse unit.
#include "pc/start_values.h"
#include "program/mouse/mouse.h"

// An arrow to the upper left: black outline, inverted body; hot spot just inside the tip.
const CursorShape arrowShape = {
    2,
    1,
    {{
        " 00             ",
        " 020            ",
        " 0220           ",
        " 02220          ",
        " 022220         ",
        " 0222220        ",
        " 02222220       ",
        " 022222220      ",
        " 0222222220     ",
        " 02222222220    ",
        " 0222222000     ",
        " 02000220       ",
        "  0  0220       ",
        "      0220      ",
        "      0220      ",
        "       00       ",
    }},
};

// A hand with its fingers towards the upper left.
const CursorShape handShape = {
    4,
    4,
    {{
        " 0    000       ",
        "010  01110      ",
        " 0100100010     ",
        " 00010000010    ",
        "011010110010    ",
        " 000000001110   ",
        " 010101001110   ",
        "01001000111110  ",
        " 0  0 011011110 ",
        "     01101111110",
        "     01101111110",
        "     01111111110",
        "     01111111110",
        "      011111110 ",
        "       0111110  ",
        "        00000   ",
    }},
};

// An eight-armed star around a white centre pixel.
const CursorShape starShape = {
    7,
    7,
    {{
        "       0        ",
        "     00100      ",
        "    0111110     ",
        "   010010010    ",
        "  010 010 010   ",
        " 010  010  010  ",
        " 01000 0 00010  ",
        "011111010111110 ",
        " 01000 0 00010  ",
        " 010  010  010  ",
        "  010 010 010   ",
        "   010010010    ",
        "    0111110     ",
        "     00100      ",
        "       0        ",
        "                ",
    }},
};

// A question mark.
const CursorShape questionShape = {
    7,
    7,
    {{
        "      0000      ",
        "     011110     ",
        "    01111110    ",
        "   0111001110   ",
        "   0110  0110   ",
        "   0110  0110   ",
        "    00  01110   ",
        "       01110    ",
        "      01110     ",
        "      0110      ",
        "      0110      ",
        "       00       ",
        "       00       ",
        "      0110      ",
        "      0110      ",
        "       00       ",
    }},
};

PC_CONSTANTS(arrowShape, handShape, starShape, questionShape);
