// Font tables generated at build time from Debian's VGA console fonts and the Hershey triplex font.
#pragma once

#include <cstdint>

namespace pc {

// 8 x 8 glyphs by code page 437 code; bit 7 of a row byte is the leftmost pixel.
extern const uint8_t kFont8x8[256][8];
// 8 x 16 glyphs of the text screen, same layout.
extern const uint8_t kFont8x16[256][16];

// One vertex of a stroked glyph, in Hershey units relative to the glyph's centre (y grows down).
struct StrokePoint {
  int8_t x;
  int8_t y;
};
// Marks the end of a stroke: the pen lifts before the next point.
constexpr int8_t kStrokePenUp = -128;

// A triplex glyph: its left and right side bearings and its run of points.
struct StrokeGlyph {
  int8_t left;
  int8_t right;
  uint16_t first;
  uint16_t count;
};
// Glyphs for the characters 32..127.
extern const StrokeGlyph kTriplexGlyphs[96];
extern const StrokePoint kTriplexPoints[];

}  // namespace pc
