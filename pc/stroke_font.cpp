// Hershey roman triplex glyphs scaled to the library's character sizes, laid out as
// pc/stroke_font.h describes.
#include "pc/stroke_font.h"

#include <algorithm>
#include <cmath>

#include "pc/font_data.h"
#include "pc/start_values.h"

namespace pc {
namespace {

struct FontMetrics {
  int capTop;    // y of the top of the capitals, in Hershey units
  int baseline;  // y of the baseline
};

const StrokeGlyph& GlyphOf(char c) {
  auto code = static_cast<unsigned char>(c);
  if (code < 32 || code > 127) code = '?';
  return kTriplexGlyphs[code - 32];
}

// The capitals' extent, read off the glyph of "H".
FontMetrics Metrics() {
  static const FontMetrics metrics = [] {
    const StrokeGlyph& h = GlyphOf('H');
    int top = 0, bottom = 0;
    for (int i = 0; i < h.count; ++i) {
      const StrokePoint p = kTriplexPoints[h.first + i];
      if (p.x == kStrokePenUp) continue;
      top = std::min<int>(top, p.y);
      bottom = std::max<int>(bottom, p.y);
    }
    return FontMetrics{top, bottom};
  }();
  return metrics;
}
// Read off the font once, the same ever after.
PC_CONSTANTS(metrics);

double Scale(int charSize) {
  return (charSize <= 0 ? 4 : charSize) / 4.0;
}

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

int StrokeTextWidth(std::string_view text, int charSize) {
  int units = 0;
  for (char c : text) {
    const StrokeGlyph& g = GlyphOf(c);
    units += g.right - g.left;
  }
  return Round(units * Scale(charSize));
}

int StrokeTextHeight(int charSize) {
  const FontMetrics m = Metrics();
  return Round((m.baseline - m.capTop) * Scale(charSize));
}

void DrawStrokeText(int left, int top, std::string_view text, int charSize, bool vertical,
                    LineFunction line) {
  const double scale = Scale(charSize);
  const FontMetrics m = Metrics();
  const int width = StrokeTextWidth(text, charSize);
  int penUnits = 0;  // advance so far, in Hershey units, so rounding never accumulates
  for (char c : text) {
    const StrokeGlyph& g = GlyphOf(c);
    bool penDown = false;
    int lastX = 0, lastY = 0;
    for (int i = 0; i < g.count; ++i) {
      const StrokePoint p = kTriplexPoints[g.first + i];
      if (p.x == kStrokePenUp) {
        penDown = false;
        continue;
      }
      // The point within the horizontal box, turned after rounding so that the vertical
      // text keeps the horizontal one's shapes.
      const int bx = Round((penUnits + p.x - g.left) * scale);
      const int by = Round((p.y - m.capTop) * scale);
      const int x = vertical ? left + by : left + bx;
      const int y = vertical ? top + width - bx : top + by;
      if (penDown) line(lastX, lastY, x, y);
      lastX = x, lastY = y, penDown = true;
    }
    penUnits += g.right - g.left;
  }
}

}  // namespace pc
