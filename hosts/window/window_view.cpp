// The window's geometry and its nearest-neighbour rendering of the machine's screens.
#include "hosts/window/window_view.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "pc/font_data.h"
#include "pc/pointer_image.h"

namespace pc {
namespace {

// The scan lines of a 16-line cell that the adapter's default underline cursor covers.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

// Smallest window offset whose source pixel is at least `source`.
int FirstOffsetShowing(int source, int pictureSize, int sourceSize) {
  const long long scaled = static_cast<long long>(source) * pictureSize;
  // Adding sourceSize - 1 rounds the division up: source column 1 of 640 in a picture 960 wide
  // starts at 1.5, so offset 2 is the first to show it.
  return static_cast<int>((scaled + sourceSize - 1) / sourceSize);
}

// Both ends of a Rect are inclusive, hence the - 1. A rectangle wholly outside comes out with an
// end before its start, so loops over it do nothing.
Rect Clip(const Rect& r, int width, int height) {
  Rect c;
  c.x0 = std::max(r.x0, 0);
  c.y0 = std::max(r.y0, 0);
  c.x1 = std::min(r.x1, width - 1);
  c.y1 = std::min(r.y1, height - 1);
  return c;
}

}  // namespace

// Takes the largest whole scale that fits, so that all source pixels are equally large: a window
// of 1500 x 1000 gets 1280 x 960 at (110, 20). Only a window too small for scale 1 gets a
// fractional 4:3 picture: 600 x 480 gives 600 x 450 at (0, 15).
Box PictureBox(int windowWidth, int windowHeight) {
  Box box;
  if (windowWidth <= 0 || windowHeight <= 0) return box;
  if (const int scale = std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight);
      scale >= 1) {
    box.w = kScreenWidth * scale;
    box.h = kScreenHeight * scale;
  } else if (static_cast<long long>(windowWidth) * 3 <= static_cast<long long>(windowHeight) * 4) {
    box.w = windowWidth;
    // The floor of 1 matters for tiny windows: a width of 1 would give a height of 0.
    box.h = std::max(1, windowWidth * 3 / 4);
  } else {
    box.h = windowHeight;
    box.w = std::max(1, windowHeight * 4 / 3);
  }
  // When the space left over is odd, the extra pixel goes to the right or bottom bar.
  box.x = (windowWidth - box.w) / 2;
  box.y = (windowHeight - box.h) / 2;
  return box;
}

int DefaultScale(int usableWidth, int usableHeight) {
  // A desktop smaller than one screen still gets 1, so the window may then be larger than the
  // desktop.
  return std::max(1, std::min(usableWidth / kScreenWidth, usableHeight / kScreenHeight));
}

Point WindowToScreen(const Box& picture, int windowX, int windowY, const MouseDriverState& mouse) {
  if (picture.Empty()) return {mouse.minX, mouse.minY};
  const int x = SourceAt(windowX - picture.x, picture.w, kScreenWidth);
  const int y = SourceAt(windowY - picture.y, picture.h, kScreenHeight);
  // A point over the bars lands on the nearest edge of the driver's range. The clamp needs each
  // minimum to be no greater than its maximum.
  return {std::clamp(x, mouse.minX, mouse.maxX), std::clamp(y, mouse.minY, mouse.maxY)};
}

Point WindowToScreen(const Box& picture, int windowX, int windowY) {
  return WindowToScreen(picture, windowX, windowY, MouseDriverState{});
}

Box ScaleRect(const Box& picture, int sourceWidth, int sourceHeight, const Rect& source) {
  const Rect r = Clip(source, sourceWidth, sourceHeight);
  if (r.Empty() || picture.Empty()) return {};
  const int left = FirstOffsetShowing(r.x0, picture.w, sourceWidth);
  // The right edge is where the next source column starts, so neighbouring rectangles meet without
  // gap or overlap. At 640 to 960, source columns 1 to 2 cover offsets 2 to 4.
  const int right = FirstOffsetShowing(r.x1 + 1, picture.w, sourceWidth);
  const int top = FirstOffsetShowing(r.y0, picture.h, sourceHeight);
  const int bottom = FirstOffsetShowing(r.y1 + 1, picture.h, sourceHeight);
  if (right <= left || bottom <= top) return {};  // shrunk so far that no window pixel shows it
  return {picture.x + left, picture.y + top, right - left, bottom - top};
}

bool TextBlinks(const TextScreen& text) {
  // A shown cursor blinks by itself, so the cells need no look.
  if (!text.cursorHidden) return true;
  return std::any_of(text.cells.begin(), text.cells.end(),
                     [](const TextCell& cell) { return (cell.attr & 0x80) != 0; });
}

namespace {

// How one text cell looks: its glyph, its colours in the blink phase, and the cursor on it.
struct CellLook {
  uint8_t ch, foreground, background;
  bool cursor;
  bool operator==(const CellLook&) const = default;
};

// The attribute holds blink in bit 7, background in bits 4 to 6 and foreground in bits 0 to 3: 9Eh
// is colour 14 on 1, blinking. In the off phase the foreground takes the background's colour,
// which hides the glyph.
CellLook LookOf(const TextScreen& text, bool blinkOn, int column, int row) {
  const TextCell& cell = text.At(column, row);
  const uint8_t background = (cell.attr >> 4) & 0x07;
  uint8_t foreground = cell.attr & 0x0F;
  if ((cell.attr & 0x80) && !blinkOn) foreground = background;
  const bool cursor =
      !text.cursorHidden && blinkOn && row == text.cursorRow && column == text.cursorColumn;
  return {cell.ch, foreground, background, cursor};
}

}  // namespace

void RenderTextImage(const TextScreen& text, bool blinkOn, uint8_t* image) {
  RenderTextCells(text, blinkOn, Rect{0, 0, kTextColumns - 1, kTextRows - 1}, image);
}

// Writes one colour index per byte and leaves cells outside `cells` as they were, so for a partial
// draw `image` must still hold the earlier picture. It must be kTextImageWidth wide and cover all
// text rows.
void RenderTextCells(const TextScreen& text, bool blinkOn, const Rect& cells, uint8_t* image) {
  const Rect r = Clip(cells, kTextColumns, kTextRows);
  for (int row = r.y0; row <= r.y1; ++row)
    for (int column = r.x0; column <= r.x1; ++column) {
      const CellLook look = LookOf(text, blinkOn, column, row);
      for (int line = 0; line < 16; ++line) {
        uint8_t bits = kFont8x16[look.ch][line];
        // The cursor replaces the glyph's bits on these lines, so it is a solid bar in the cell's
        // foreground colour.
        if (look.cursor && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
        uint8_t* out = image + (row * 16 + line) * kTextImageWidth + column * 8;
        for (int bit = 0; bit < 8; ++bit)
          out[bit] = (bits & (0x80 >> bit)) ? look.foreground : look.background;
      }
    }
}

// Gives one rectangle around all differences, so changes in two opposite corners take in the whole
// screen. It compares looks, not raw cells: a moved cursor marks its old and new cells, and a new
// blink phase marks only what blinks.
Rect ChangedTextCells(const TextScreen& before, bool blinkBefore, const TextScreen& after,
                      bool blinkAfter) {
  Rect changed;
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column)
      if (!(LookOf(before, blinkBefore, column, row) == LookOf(after, blinkAfter, column, row)))
        changed.Add(column, row, column, row);
  return changed;
}

// Draws part of an image into the target and returns the box really written, in target
// coordinates. Only the target's pixels are written; the pointer is laid over a row's values,
// never into `image`, so redrawing a region without it is enough to erase it.
Box RenderScaled(const uint8_t* image, int imageWidth, int imageHeight, const Rect& source,
                 const Box& picture, const std::array<uint32_t, 16>& palette,
                 const MouseDriverState* pointer, const PixelTarget& target) {
  Box out = ScaleRect(picture, imageWidth, imageHeight, source);
  // Never write past the target, whatever box the caller computed.
  const int x0 = std::max(out.x, 0), y0 = std::max(out.y, 0);
  const int x1 = std::min(out.x + out.w, target.width), y1 = std::min(out.y + out.h, target.height);
  if (x1 <= x0 || y1 <= y0) return {};
  out = {x0, y0, x1 - x0, y1 - y0};

  // The source column of every window column of the box, and one source row's pixel values.
  static thread_local std::vector<int> columnSource;
  static thread_local std::vector<uint32_t> rowValues;
  // The buffers are kept per thread between calls, so a frame seldom has to allocate.
  columnSource.resize(static_cast<size_t>(out.w));
  // Offsets count from the picture's corner, not the clipped box's, so a partial draw lines up
  // exactly with a whole one.
  for (int i = 0; i < out.w; ++i)
    columnSource[static_cast<size_t>(i)] = SourceAt(out.x + i - picture.x, picture.w, imageWidth);
  // Source columns rise from left to right, so the first and last bound all that are needed. The
  // box is at least one pixel wide here, as front() and back() require.
  const int firstColumn = columnSource.front(), lastColumn = columnSource.back();
  rowValues.resize(static_cast<size_t>(imageWidth));

  const bool withPointer = pointer != nullptr && pointer->Visible();
  const Rect pointerRect = withPointer ? PointerRect(*pointer) : Rect{};
  // No source row is -1, so the first row is always computed and previousLine is set before it is
  // read.
  int previousSource = -1;
  uint32_t* previousLine = nullptr;
  for (int y = out.y; y < out.y + out.h; ++y) {
    // The pitch counts pixels, not bytes, as it is added to a uint32_t pointer.
    uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + out.x;
    const int sy = SourceAt(y - picture.y, picture.h, imageHeight);
    if (sy == previousSource) {  // a repeated source row: the same pixels again
      std::memcpy(line, previousLine, sizeof(uint32_t) * static_cast<size_t>(out.w));
      continue;
    }
    const uint8_t* src = image + static_cast<std::ptrdiff_t>(sy) * imageWidth;
    // rowValues is indexed by source column. The mask keeps the index within the palette's 16
    // entries.
    for (int sx = firstColumn; sx <= lastColumn; ++sx) rowValues[sx] = palette[src[sx] & 0x0F];
    if (withPointer && sy >= pointerRect.y0 && sy <= pointerRect.y1)
      for (int sx = std::max(firstColumn, pointerRect.x0);
           sx <= std::min(lastColumn, pointerRect.x1); ++sx)
        rowValues[sx] = palette[PointerPixel(*pointer, sx, sy, src[sx] & 0x0F)];
    for (int i = 0; i < out.w; ++i) line[i] = rowValues[columnSource[static_cast<size_t>(i)]];
    previousSource = sy;
    previousLine = line;
  }
  return out;
}

// Returns colour indices at screen size, without palette or pointer; text is stretched to the
// screen's height by repeating lines.
std::vector<uint8_t> LogicalScreen(const Machine& machine, bool blinkOn) {
  if (machine.mode == VideoMode::kGraphics)
    return std::vector<uint8_t>(machine.plane.pixels.begin(), machine.plane.pixels.end());
  static_assert(kTextImageWidth == kScreenWidth, "text lines are copied whole");
  std::vector<uint8_t> text(static_cast<size_t>(kTextImageWidth) * kTextImageHeight);
  RenderTextImage(machine.text, blinkOn, text.data());
  std::vector<uint8_t> image(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    const int line = SourceAt(y, kScreenHeight, kTextImageHeight);
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(line) * kTextImageWidth, kScreenWidth,
                image.begin() + static_cast<std::ptrdiff_t>(y) * kScreenWidth);
  }
  return image;
}

// Leaves the picture's own area alone. With a 1280 x 960 picture at (110, 20) in 1500 x 1000, rows
// 0 to 19 and 980 to 999 are filled whole, the others in columns 0 to 109 and 1390 to 1499. The
// clamps keep both fills inside the line.
void FillBars(const Box& picture, uint32_t black, const PixelTarget& target) {
  for (int y = 0; y < target.height; ++y) {
    uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (y < picture.y || y >= picture.y + picture.h) {
      std::fill(line, line + target.width, black);
      continue;
    }
    std::fill(line, line + std::clamp(picture.x, 0, target.width), black);
    std::fill(line + std::clamp(picture.x + picture.w, 0, target.width), line + target.width,
              black);
  }
}

// Compares version counters with what PresentFrame last noted in `shown`. Pointer changes count
// only in graphics mode, as text is drawn without it.
bool NeedsPresent(const Machine& machine, bool blinkOn, const ShownFrame& shown) {
  if (!shown.whole || machine.mode != shown.mode) return true;
  if (machine.mode == VideoMode::kText)
    return machine.text.version != shown.textVersion ||
           (blinkOn != shown.blinkOn && TextBlinks(machine.text));
  return machine.plane.version != shown.planeVersion || machine.mouse.version != shown.mouseVersion;
}

std::vector<Box> PresentFrame(Machine& machine, bool blinkOn,
                              const std::array<uint32_t, 16>& palette,
                              std::vector<uint8_t>& textImage, ShownFrame& shown,
                              const PixelTarget& target) {
  // Only these two conditions force a full draw. The caller must clear shown.whole when the target
  // changes size or loses its pixels, since otherwise just the changes are drawn over what is
  // there.
  const bool all = !shown.whole || machine.mode != shown.mode;
  const Box picture = PictureBox(target.width, target.height);
  std::vector<Box> changed;
  if (all) FillBars(picture, palette[0], target);

  if (machine.mode == VideoMode::kText) {
    textImage.resize(static_cast<size_t>(kTextImageWidth) * kTextImageHeight);
    // A blink or a typed character changes a few cells: only they are drawn again.
    const Rect cells = all ? Rect{0, 0, kTextColumns - 1, kTextRows - 1}
                           : ChangedTextCells(shown.text, shown.blinkOn, machine.text, blinkOn);
    if (!cells.Empty()) {
      RenderTextCells(machine.text, blinkOn, cells, textImage.data());
      // From cells to inclusive pixels: column 2 covers 16 to 23, row 1 covers 16 to 31.
      const Rect pixels{cells.x0 * 8, cells.y0 * 16, cells.x1 * 8 + 7, cells.y1 * 16 + 15};
      const Box box = RenderScaled(textImage.data(), kTextImageWidth, kTextImageHeight, pixels,
                                   picture, palette, nullptr, target);
      if (!box.Empty()) changed.push_back(box);
    }
    shown.pointer = false;
  } else {
    const MouseDriverState& mouse = machine.mouse;
    std::vector<Rect> regions;
    // A new plane version without a dirty rectangle does not tell where the change was, so the
    // whole screen is drawn.
    if (all || (machine.plane.version != shown.planeVersion && machine.plane.dirty.Empty())) {
      regions.push_back(Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
    } else {
      if (!machine.plane.dirty.Empty()) regions.push_back(machine.plane.dirty);
      if (mouse.version != shown.mouseVersion) {
        // The pointer's old place is drawn again to erase it, then its new one. Every region is
        // drawn with the pointer as it is now, so the two may overlap.
        if (shown.pointer) regions.push_back(shown.pointerRect);
        if (mouse.Visible()) regions.push_back(PointerRect(mouse));
      }
    }
    for (const Rect& region : regions) {
      const Box box = RenderScaled(machine.plane.pixels.data(), kScreenWidth, kScreenHeight, region,
                                   picture, palette, &mouse, target);
      if (!box.Empty()) changed.push_back(box);
    }
    // Cleared only after the regions are drawn. This uses the rectangle up: a second ShownFrame
    // fed from the same machine would no longer find it.
    machine.plane.dirty = Rect{};
    shown.pointer = mouse.Visible();
    shown.pointerRect = PointerRect(mouse);
  }
  // The bars were painted too, so the whole target replaces the picture's box.
  if (all) changed.assign(1, Box{0, 0, target.width, target.height});

  shown.whole = true;
  shown.mode = machine.mode;
  // The whole text is copied, not just its version, because the next call compares cell by cell.
  shown.text = machine.text;
  shown.textVersion = machine.text.version;
  shown.blinkOn = blinkOn;
  shown.planeVersion = machine.plane.version;
  shown.mouseVersion = machine.mouse.version;
  return changed;
}

}  // namespace pc
