// The stroked triplex font (font 1) of the graphics library, drawn from the Hershey glyphs.
#pragma once

#include <string_view>

namespace pc {

// Metrics, in pixels, for character size n (1..10; 0 counts as 4):
// - Size 4 is the font's design size, one Hershey unit a pixel; size n scales it by n / 4.
// - The width of a text is the sum of its glyphs' advances (side bearing to side bearing),
//   scaled and rounded once for the whole text; the ink lies inside, a bearing short of each end.
// - The height is that of the capitals, from their top line to the baseline: 21 units, so
//   round(21 n / 4) (5, 11, 16, 21, 26, 32, 37, 42, 47, 53). It does not depend on the text.
//   Descenders (g, p, y) reach 7 units below the baseline and brackets 4 above the capitals;
//   both lie outside the box.
// - The box is width x height; its top-left corner is the capitals' top line at the first
//   advance's start. Ink of a capital spans rows top..top + height (the baseline row included).
// - Characters outside 32..127 are drawn and measured as "?".
// At size 3, "Continue" is 117 x 16.
int StrokeTextWidth(std::string_view text, int charSize);
int StrokeTextHeight(int charSize);

// Draws a text whose box (as above) has its top-left corner at (left, top). Vertical text is
// the horizontal drawing turned a quarter left, reading upwards: its box is height wide and
// width tall, the capitals' tops face left, and the text's start is at the box's bottom.
// `line` draws one segment, both end points included.
using LineFunction = void (*)(int x1, int y1, int x2, int y2);
void DrawStrokeText(int left, int top, std::string_view text, int charSize, bool vertical,
                    LineFunction line);

}  // namespace pc
