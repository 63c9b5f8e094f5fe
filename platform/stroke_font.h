// The stroked triplex font (font 1) of the graphics library, drawn from the Hershey glyphs.
#pragma once

#include <string_view>

namespace pc {

// Extent of a text in pixels at a character size (1..10; 0 counts as 4, the design size).
int StrokeTextWidth(std::string_view text, int charSize);
int StrokeTextHeight(int charSize);

// Draws a text whose box (width x height as above) has its top-left corner at (left, top);
// `line` draws one segment, both end points included.
using LineFunction = void (*)(int x1, int y1, int x2, int y2);
void DrawStrokeText(int left, int top, std::string_view text, int charSize, LineFunction line);

}  // namespace pc
