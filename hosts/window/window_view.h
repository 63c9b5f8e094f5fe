// What the window shows, without SDL: where the 4:3 picture sits in a window, how a window pixel
// maps back to the 640 x 480 screen, and the nearest-neighbour rendering of the text screen and
// the graphics plane (with the driver's pointer over it) into a 32-bit pixel buffer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/palette.h"

namespace pc {

// The text screen as the adapter scans it out: 80 x 25 cells of 8 x 16 pixels.
constexpr int kTextImageWidth = kTextColumns * 8;
constexpr int kTextImageHeight = kTextRows * 16;

// A box of window pixels: left, top, width, height. Empty when a side is 0.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Box&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The picture in a window of this size: the largest whole multiple of 640 x 480 that fits,
// centred, so that every screen pixel is a square of whole window pixels; only a window smaller
// than 640 x 480 gets the largest 4:3 box that fits. The rest of the window is black.
Box PictureBox(int windowWidth, int windowHeight);

// The whole multiple of 640 x 480 a new window has on a desktop with this usable area: the
// largest that fits, 1 when nothing larger does.
int DefaultScale(int usableWidth, int usableHeight);

// The source pixel (of an image `sourceSize` wide or high) that the picture shows at a window
// offset from the picture's edge; every window pixel and the mouse use this one rule.
inline int SourceAt(int offset, int pictureSize, int sourceSize) {
  const long long scaled = static_cast<long long>(offset) * sourceSize;
  // Floor division: offsets left of or above the picture give negative sources.
  return static_cast<int>(scaled >= 0 ? scaled / pictureSize
                                      : -((-scaled + pictureSize - 1) / pictureSize));
}

// The 640 x 480 point under a window pixel, clamped to the driver's range.
Point WindowToScreen(const Box& picture, int windowX, int windowY, const MouseDriverState& mouse);
// The same, clamped to the screen: for a point the driver takes later, in its range then.
Point WindowToScreen(const Box& picture, int windowX, int windowY);

// The window pixels that show a rectangle of a source image (of sourceWidth x sourceHeight):
// exactly those whose source pixel lies in it. Empty when none does.
Box ScaleRect(const Box& picture, int sourceWidth, int sourceHeight, const Rect& source);

// True when the text screen shows something that blinks: a cell with the blink bit, or the
// cursor.
bool TextBlinks(const TextScreen& text);

// Draws the text screen into a kTextImageWidth x kTextImageHeight image of colour numbers.
// `blinkOn` is the blink phase: in the off phase blinking characters show only their background
// and the cursor is not drawn.
void RenderTextImage(const TextScreen& text, bool blinkOn, uint8_t* image);
// The same for the cells of a rectangle of columns and rows (0-based) only.
void RenderTextCells(const TextScreen& text, bool blinkOn, const Rect& cells, uint8_t* image);

// The cells (a rectangle of 0-based columns and rows) that look different on two text screens,
// each in its own blink phase; empty when every cell looks the same. A blinking cell changes
// with the phase, the cursor with its place, its hiding and the phase.
Rect ChangedTextCells(const TextScreen& before, bool blinkBefore, const TextScreen& after,
                      bool blinkAfter);

// The 640 x 480 picture the window shows of the machine, as colour numbers, without the
// window's bars and at 1 x: the graphics plane without the driver's pointer, or the text screen
// in blink phase `blinkOn`, stretched as the window stretches it.
std::vector<uint8_t> LogicalScreen(const Machine& machine, bool blinkOn);

// A 32-bit pixel buffer: a window surface, or one in its place.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0;
  int height = 0;
};

// Scales the `source` rectangle of an image of colour numbers into the picture box of the
// target, nearest neighbour, with the driver's pointer drawn over it when `pointer` is given
// (the image itself is never changed). `palette` holds the target's pixel value of each colour.
// Returns the window pixels written.
Box RenderScaled(const uint8_t* image, int imageWidth, int imageHeight, const Rect& source,
                 const Box& picture, const std::array<uint32_t, 16>& palette,
                 const MouseDriverState* pointer, const PixelTarget& target);

// Paints the target black outside the picture box.
void FillBars(const Box& picture, uint32_t black, const PixelTarget& target);

// What a window shows, as far as the next present needs it to draw only what changed.
struct ShownFrame {
  bool whole = false;  // false: nothing shown yet, or the window must be drawn again whole
  VideoMode mode = VideoMode::kText;
  TextScreen text;  // the text screen shown, in the phase blinkOn
  uint64_t textVersion = 0;
  bool blinkOn = true;
  uint64_t planeVersion = 0;
  uint64_t mouseVersion = 0;
  bool pointer = false;  // the driver's pointer is in the picture, over pointerRect
  Rect pointerRect;
};

// True when the machine shows something the window does not, in blink phase `blinkOn`.
bool NeedsPresent(const Machine& machine, bool blinkOn, const ShownFrame& shown);

// Draws into the target what the machine shows and the window does not, in blink phase
// `blinkOn`, and records it in `shown`: the whole window with its bars when `shown` is not
// whole or the mode changed; else the text cells that look different, or the plane's dirty
// rectangle and the pointer's old and new place. Clears the plane's dirty rectangle.
// `textImage` is the text screen's image, kept between calls. Returns the window boxes
// written: the whole target when it was drawn whole.
std::vector<Box> PresentFrame(Machine& machine, bool blinkOn,
                              const std::array<uint32_t, 16>& palette,
                              std::vector<uint8_t>& textImage, ShownFrame& shown,
                              const PixelTarget& target);

}  // namespace pc
