// The window's geometry and rendering: the letterboxed picture, the default scale, the mapping
// of window pixels back to the screen, dirty rectangles, the pointer over the frame, the text
// screen as the adapter draws it.
#include "hosts/window/window_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "pc/font_data.h"
#include "pc/mouse_driver.h"

namespace {

using pc::Box;
using pc::Point;
using pc::Rect;

// Palette values that are the colour numbers themselves, so a pixel tells its colour.
constexpr std::array<uint32_t, 16> kIdentity = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint32_t kUntouched = 0xDEADBEEF;

// A window-sized buffer with a target over it.
struct Window {
  Window(int w, int h) : pixels(static_cast<size_t>(w) * h, kUntouched), width(w), height(h) {}
  pc::PixelTarget Target() { return {pixels.data(), width, width, height}; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::vector<uint32_t> pixels;
  int width, height;
};

// The same size and every pixel the same; otherwise how many differ and the first few.
::testing::AssertionResult SamePixels(const Window& expected, const Window& actual) {
  if (expected.width != actual.width || expected.height != actual.height)
    return ::testing::AssertionFailure() << actual.width << " x " << actual.height << " for "
                                         << expected.width << " x " << expected.height;
  std::ostringstream first;
  int differences = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      if (++differences <= 8)
        first << " (" << x << ", " << y << ") " << std::hex << actual.At(x, y) << " for "
              << expected.At(x, y) << std::dec << ";";
    }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ:" << first.str();
}

std::vector<uint8_t> Image(int w, int h, uint8_t (*colour)(int x, int y)) {
  std::vector<uint8_t> image(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image[static_cast<size_t>(y) * w + x] = colour(x, y);
  return image;
}

const Rect kWholeScreen{0, 0, pc::kScreenWidth - 1, pc::kScreenHeight - 1};

pc::MouseDriverState FullRange() {
  return pc::MouseDriverState{};
}

TEST(WindowView, PictureBoxIsTheLargestWholeScaleCentred) {
  struct Case {
    int w, h;
    Box box;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1000, 800, {180, 160, 640, 480}},   // scale 1, centred on black
      {1300, 980, {10, 10, 1280, 960}},    // scale 2
      {1279, 1200, {319, 360, 640, 480}},  // one pixel short of scale 2 across
      {1920, 1080, {320, 60, 1280, 960}},
      {2000, 1500, {40, 30, 1920, 1440}},
      {1000, 600, {180, 60, 640, 480}},
      {640, 600, {0, 60, 640, 480}},
      {641, 480, {0, 0, 640, 480}},
      // Smaller than 640 x 480 across or down: the largest 4:3 box, at a fractional scale.
      {500, 400, {0, 12, 500, 375}},
      {639, 480, {0, 0, 639, 479}},
      {900, 400, {183, 0, 533, 400}},
      {4, 3, {0, 0, 4, 3}},
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},
      {640, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::PictureBox(c.w, c.h), c.box) << c.w << "x" << c.h;
}

// A click on the bars reaches the nearest edge of the picture, in each kind of box.
TEST(WindowView, ClicksOnTheBarsReachTheNearestEdge) {
  const pc::MouseDriverState full = FullRange();
  struct Case {
    int w, h, wx, wy;
    Point want;
  } cases[] = {
      {1000, 800, 0, 0, {0, 0}},          {1000, 800, 999, 799, {639, 479}},
      {1000, 800, 100, 400, {0, 240}},    {1000, 800, 900, 100, {639, 0}},
      {1000, 800, 500, 700, {320, 479}},  {1300, 980, 5, 5, {0, 0}},
      {1300, 980, 1295, 975, {639, 479}}, {1300, 980, 650, 3, {320, 0}},
      {500, 400, 250, 5, {320, 0}},       {500, 400, 250, 395, {320, 479}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::WindowToScreen(pc::PictureBox(c.w, c.h), c.wx, c.wy, full), c.want)
        << c.w << "x" << c.h << " at " << c.wx << "," << c.wy;
}

TEST(WindowView, DefaultScaleIsTheLargestWholeMultipleThatFits) {
  struct Case {
    int w, h, scale;
  } cases[] = {
      {1280, 1024, 2}, {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 4},
      {1279, 1024, 1}, {640, 480, 1},   {600, 400, 1},   {0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::DefaultScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(WindowView, WindowPixelsMapToTheScreenClampedToTheDriverRange) {
  pc::MouseDriverState editor;  // the range the program sets
  editor.minX = 1, editor.maxX = 638, editor.minY = 1, editor.maxY = 478;
  const Box at1x{0, 0, 640, 480}, at2x{0, 0, 1280, 960}, boxed{100, 0, 800, 600};
  struct Case {
    Box box;
    int wx, wy;
    const pc::MouseDriverState* range;
    Point want;
  } cases[] = {
      {at1x, 0, 0, nullptr, {0, 0}},
      {at1x, 639, 479, nullptr, {639, 479}},
      {at2x, 61, 61, nullptr, {30, 30}},
      {at2x, 1279, 959, nullptr, {639, 479}},
      {boxed, 100, 0, nullptr, {0, 0}},
      {boxed, 899, 599, nullptr, {639, 479}},
      {boxed, 225, 125, nullptr, {100, 100}},
      {boxed, 50, 300, nullptr, {0, 240}},     // in the left bar
      {boxed, 950, 300, nullptr, {639, 240}},  // in the right bar
      {at1x, -5, -5, nullptr, {0, 0}},         // past the window's edge (a drag outside)
      {at1x, 0, 0, &editor, {1, 1}},
      {at2x, 1279, 959, &editor, {638, 478}},
      {at2x, 640, 480, &editor, {320, 240}},
  };
  const pc::MouseDriverState full = FullRange();
  for (const Case& c : cases)
    EXPECT_EQ(pc::WindowToScreen(c.box, c.wx, c.wy, c.range ? *c.range : full), c.want)
        << c.wx << "," << c.wy;
}

// Every window pixel shows the screen pixel that a click on it reaches: the colours are the
// digits (base 16) of each pixel's x or y, so three renders name every column and row.
TEST(WindowView, EveryWindowPixelShowsThePixelItsClickReaches) {
  uint8_t (*digits[])(int, int) = {
      [](int x, int) { return static_cast<uint8_t>(x & 15); },
      [](int x, int) { return static_cast<uint8_t>((x >> 4) & 15); },
      [](int x, int) { return static_cast<uint8_t>((x >> 8) & 15); },
      [](int, int y) { return static_cast<uint8_t>(y & 15); },
      [](int, int y) { return static_cast<uint8_t>((y >> 4) & 15); },
      [](int, int y) { return static_cast<uint8_t>((y >> 8) & 15); },
  };
  const pc::MouseDriverState full = FullRange();
  for (auto [w, h] : {std::pair{640, 480},
                      {1280, 960},
                      {1000, 800},
                      {1300, 980},
                      {500, 400},
                      {700, 900},
                      {1021, 767},
                      {333, 250}}) {
    const Box box = pc::PictureBox(w, h);
    std::vector<Window> renders;
    for (auto digit : digits) {
      renders.emplace_back(w, h);
      const auto image = Image(pc::kScreenWidth, pc::kScreenHeight, digit);
      pc::RenderScaled(image.data(), pc::kScreenWidth, pc::kScreenHeight, kWholeScreen, box,
                       kIdentity, nullptr, renders.back().Target());
    }
    int wrong = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
      for (int x = box.x; x < box.x + box.w; ++x) {
        const int shownX = static_cast<int>(renders[0].At(x, y) | renders[1].At(x, y) << 4 |
                                            renders[2].At(x, y) << 8);
        const int shownY = static_cast<int>(renders[3].At(x, y) | renders[4].At(x, y) << 4 |
                                            renders[5].At(x, y) << 8);
        if (pc::WindowToScreen(box, x, y, full) != Point{shownX, shownY}) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h;
    // And nothing outside the picture was written.
    EXPECT_EQ(renders[0].At(0, 0) == kUntouched, box.x > 0 || box.y > 0) << w << "x" << h;
  }
}

TEST(WindowView, ScaledRectangleIsExactlyThePixelsShowingIt) {
  const Rect rects[] = {{0, 0, 0, 0},         {639, 479, 639, 479}, {21, 21, 39, 39},
                        {152, 352, 152, 352}, {-10, -10, 5, 5},     {600, 400, 700, 500},
                        kWholeScreen};
  for (auto [w, h] :
       {std::pair{640, 480}, {1280, 960}, {1000, 600}, {1021, 767}, {333, 250}, {500, 400}}) {
    const Box picture = pc::PictureBox(w, h);
    for (const Rect& r : rects) {
      const Box box = pc::ScaleRect(picture, pc::kScreenWidth, pc::kScreenHeight, r);
      const Rect clipped{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, 639),
                         std::min(r.y1, 479)};
      auto sourceX = [&](int x) { return pc::SourceAt(x - picture.x, picture.w, 640); };
      auto sourceY = [&](int y) { return pc::SourceAt(y - picture.y, picture.h, 480); };
      if (box.Empty()) {  // only when shrinking leaves no window pixel showing any of it
        bool showsX = false, showsY = false;
        for (int x = picture.x; x < picture.x + picture.w; ++x)
          showsX |= sourceX(x) >= clipped.x0 && sourceX(x) <= clipped.x1;
        for (int y = picture.y; y < picture.y + picture.h; ++y)
          showsY |= sourceY(y) >= clipped.y0 && sourceY(y) <= clipped.y1;
        EXPECT_FALSE(showsX && showsY) << w << "x" << h << " rect at " << r.x0 << "," << r.y0;
        continue;
      }
      const int right = box.x + box.w - 1, bottom = box.y + box.h - 1;
      EXPECT_GE(sourceX(box.x), clipped.x0);
      EXPECT_LE(sourceX(right), clipped.x1);
      EXPECT_GE(sourceY(box.y), clipped.y0);
      EXPECT_LE(sourceY(bottom), clipped.y1);
      // The pixels just outside show something else (or are outside the picture).
      if (box.x > picture.x) {
        EXPECT_LT(sourceX(box.x - 1), clipped.x0);
      }
      if (right + 1 < picture.x + picture.w) {
        EXPECT_GT(sourceX(right + 1), clipped.x1);
      }
      if (box.y > picture.y) {
        EXPECT_LT(sourceY(box.y - 1), clipped.y0);
      }
      if (bottom + 1 < picture.y + picture.h) {
        EXPECT_GT(sourceY(bottom + 1), clipped.y1);
      }
    }
  }
}

// Presenting only the changed rectangle gives the same window as presenting everything again.
TEST(WindowView, RedrawingTheDirtyRectangleEqualsAFullRedraw) {
  auto before =
      Image(640, 480, [](int x, int y) { return static_cast<uint8_t>((x / 7 + y / 5) & 15); });
  const Rect changes[] = {
      {21, 21, 39, 39}, {152, 352, 152, 352}, {0, 459, 320, 479}, {639, 0, 639, 479}};
  for (auto [w, h] : {std::pair{640, 480}, {1280, 960}, {1000, 600}, {1021, 767}}) {
    const Box picture = pc::PictureBox(w, h);
    for (const Rect& change : changes) {
      auto after = before;
      for (int y = change.y0; y <= change.y1; ++y)
        for (int x = change.x0; x <= change.x1; ++x) after[static_cast<size_t>(y) * 640 + x] ^= 9;
      Window partial(w, h), full(w, h);
      pc::RenderScaled(before.data(), 640, 480, kWholeScreen, picture, kIdentity, nullptr,
                       partial.Target());
      const Box written = pc::RenderScaled(after.data(), 640, 480, change, picture, kIdentity,
                                           nullptr, partial.Target());
      pc::RenderScaled(after.data(), 640, 480, kWholeScreen, picture, kIdentity, nullptr,
                       full.Target());
      EXPECT_EQ(written, pc::ScaleRect(picture, 640, 480, change));
      EXPECT_TRUE(SamePixels(full, partial)) << w << "x" << h << " change at " << change.x0;
    }
  }
}

TEST(WindowView, ThePointerIsDrawnOverTheFrameNotIntoTheImage) {
  const auto image =
      Image(640, 480, [](int x, int) { return static_cast<uint8_t>(x % 3 ? 6 : 1); });
  const auto copy = image;
  pc::MouseDriverState mouse;
  mouse.hideLevel = 0;
  mouse.x = 637, mouse.y = 100;  // part of it hangs past the right edge
  mouse.shape.hotX = 2, mouse.shape.hotY = 1;
  for (int row = 0; row < 16; ++row) {
    mouse.shape.screenMask[row] = static_cast<uint16_t>(0xF0F0 >> (row % 4));
    mouse.shape.cursorMask[row] = static_cast<uint16_t>(0x0FF0 << (row % 3));
  }
  for (bool shown : {true, false}) {
    mouse.hideLevel = shown ? 0 : -1;
    Window window(1280, 960);
    pc::RenderScaled(image.data(), 640, 480, kWholeScreen, pc::PictureBox(1280, 960), kIdentity,
                     &mouse, window.Target());
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t want = pc::PointerPixel(mouse, x, y, image[static_cast<size_t>(y) * 640 + x]);
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            if (window.At(2 * x + dx, 2 * y + dy) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << (shown ? "shown" : "hidden");
    // Row 0, column 4 of the masks (x 639, y 99): screen mask 0, cursor mask 1, so white.
    EXPECT_EQ(window.At(2 * 639, 2 * 99), shown ? 15u : 1u);
  }
  EXPECT_EQ(image, copy);
}

TEST(WindowView, RenderingStaysInsideTheTarget) {
  const auto image = Image(640, 480, [](int, int) { return uint8_t{5}; });
  Window window(300, 200);  // smaller than the box it is told to fill
  const Box written =
      pc::RenderScaled(image.data(), 640, 480, kWholeScreen, Box{-20, -10, 400, 300}, kIdentity,
                       nullptr, window.Target());
  EXPECT_EQ(written, (Box{0, 0, 300, 200}));
  EXPECT_TRUE(
      std::all_of(window.pixels.begin(), window.pixels.end(), [](uint32_t p) { return p == 5; }));
}

TEST(WindowView, BarsAreBlackAndThePictureUntouched) {
  for (auto [w, h] : {std::pair{1000, 600}, {640, 900}, {640, 480}}) {
    Window window(w, h);
    const Box picture = pc::PictureBox(w, h);
    pc::FillBars(picture, 0, window.Target());
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= picture.x && x < picture.x + picture.w && y >= picture.y &&
                            y < picture.y + picture.h;
        if (window.At(x, y) != (inside ? kUntouched : 0u)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h;
  }
}

class TextImage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& cell : text.cells) cell = pc::TextCell{' ', 0x70};
    text.cursorHidden = true;
  }
  uint8_t At(int x, int y) const { return image[static_cast<size_t>(y) * pc::kTextImageWidth + x]; }
  // The glyph of a cell as drawn: a bit for every pixel in `colour`.
  std::array<uint8_t, 16> Drawn(int column, int row, uint8_t colour) const {
    std::array<uint8_t, 16> lines{};
    for (int line = 0; line < 16; ++line)
      for (int bit = 0; bit < 8; ++bit)
        if (At(column * 8 + bit, row * 16 + line) == colour) lines[line] |= 0x80 >> bit;
    return lines;
  }
  static std::array<uint8_t, 16> Glyph(uint8_t ch) {
    std::array<uint8_t, 16> lines;
    std::copy(std::begin(pc::kFont8x16[ch]), std::end(pc::kFont8x16[ch]), lines.begin());
    return lines;
  }
  pc::TextScreen text;
  std::vector<uint8_t> image = std::vector<uint8_t>(pc::kTextImageWidth * pc::kTextImageHeight, 99);
};

TEST_F(TextImage, CellsShowTheirGlyphInTheirColours) {
  text.At(27, 1) = {'Q', 0x70};   // black on light grey
  text.At(79, 24) = {'@', 0x1E};  // yellow on blue, the last cell
  text.At(0, 0) = {0xDB, 0x4F};   // a full block: only foreground
  pc::RenderTextImage(text, true, image.data());
  EXPECT_EQ(Drawn(27, 1, 0), Glyph('Q'));
  EXPECT_EQ(Drawn(79, 24, 14), Glyph('@'));
  EXPECT_EQ(Drawn(79, 24, 1), [] {
    auto g = Glyph('@');
    for (auto& line : g) line = static_cast<uint8_t>(~line);
    return g;
  }());
  EXPECT_EQ(Drawn(0, 0, 15), Glyph(0xDB));
  EXPECT_EQ(Drawn(1, 0, 7),
            (std::array<uint8_t, 16>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::count(image.begin(), image.end(), 99), 0);
}

TEST_F(TextImage, BlinkingCellsShowOnlyTheirBackgroundInTheOffPhase) {
  text.At(14, 14) = {'E', 0x80 | 0x70};  // what text colour 16 on light grey gives
  text.At(15, 14) = {'X', 0x70};
  pc::RenderTextImage(text, true, image.data());
  EXPECT_EQ(Drawn(14, 14, 0), Glyph('E'));
  pc::RenderTextImage(text, false, image.data());
  EXPECT_EQ(Drawn(14, 14, 0), (std::array<uint8_t, 16>{}));
  EXPECT_EQ(Drawn(15, 14, 0), Glyph('X'));  // not blinking: the same in both phases
  EXPECT_TRUE(pc::TextBlinks(text));
}

TEST_F(TextImage, TheCursorIsAnUnderlineThatBlinksUnlessHidden) {
  text.At(9, 3) = {' ', 0x1E};
  text.cursorColumn = 9, text.cursorRow = 3;
  const std::array<uint8_t, 16> underline{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0};
  struct Case {
    bool hidden, phase;
    std::array<uint8_t, 16> want;
  } cases[] = {{false, true, underline}, {false, false, {}}, {true, true, {}}};
  for (const Case& c : cases) {
    text.cursorHidden = c.hidden;
    pc::RenderTextImage(text, c.phase, image.data());
    EXPECT_EQ(Drawn(9, 3, 14), c.want) << c.hidden << c.phase;
    EXPECT_EQ(pc::TextBlinks(text), !c.hidden);
  }
}

// Scaled to any picture height the 25 rows stay evenly spaced: each gets the same number of
// window rows give or take one, and no scan line is lost.
TEST_F(TextImage, RowsAreEvenlySpacedAtEveryHeight) {
  for (int height : {400, 480, 600, 765, 960, 1440}) {
    std::vector<int> perCell(pc::kTextRows), perLine(pc::kTextImageHeight);
    for (int y = 0; y < height; ++y) {
      const int line = pc::SourceAt(y, height, pc::kTextImageHeight);
      ++perLine[static_cast<size_t>(line)];
      ++perCell[static_cast<size_t>(line / 16)];
    }
    const auto [cellMin, cellMax] = std::minmax_element(perCell.begin(), perCell.end());
    const auto [lineMin, lineMax] = std::minmax_element(perLine.begin(), perLine.end());
    EXPECT_LE(*cellMax - *cellMin, 1) << height;
    EXPECT_LE(*lineMax - *lineMin, 1) << height;
    EXPECT_GE(*lineMin, 1) << height;
  }
}

// Presenting only what changed: a window kept up to date frame by frame must equal one drawn
// whole from the last frame, and draw no more than the cells or pixels that changed.
class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = std::make_unique<pc::Machine>();
    for (auto& cell : machine->text.cells) cell = pc::TextCell{' ', 0x70};
    const char warning[] = "THERE AREN'T FILES";
    for (int i = 0; warning[i] != '\0'; ++i)
      machine->text.At(14 + i, 14) = {static_cast<uint8_t>(warning[i]), 0x80 | 0x70};
    machine->text.cursorHidden = true;
  }
  // The window drawn whole from the machine as it is now.
  Window Whole(bool blinkOn) {
    Window fresh(kWidth, kHeight);
    pc::ShownFrame nothingShown;
    std::vector<uint8_t> freshImage;
    pc::PresentFrame(*machine, blinkOn, kIdentity, freshImage, nothingShown, fresh.Target());
    return fresh;
  }
  std::vector<Box> Present(bool blinkOn) {
    return pc::PresentFrame(*machine, blinkOn, kIdentity, image, shown, window.Target());
  }
  static constexpr int kWidth = 1280, kHeight = 960;
  const Box picture = pc::PictureBox(kWidth, kHeight);
  std::unique_ptr<pc::Machine> machine;
  Window window{kWidth, kHeight};
  pc::ShownFrame shown;
  std::vector<uint8_t> image;
};

struct TextChange {
  const char* name;
  void (*change)(pc::TextScreen&);
  bool blinkAfter;
  Rect cells;  // what must be drawn again; empty for nothing
};

TEST_F(Presenting, TextFramesDrawOnlyTheCellsThatLookDifferent) {
  const TextChange cases[] = {
      {"blink phase", [](pc::TextScreen&) {}, false, {14, 14, 31, 14}},
      {"typed character",
       [](pc::TextScreen& t) {
         t.At(30, 12) = {'A', 0x70};
       },
       true,
       {30, 12, 30, 12}},
      {"cursor shown",
       [](pc::TextScreen& t) {
         t.cursorHidden = false;
         t.cursorColumn = 40, t.cursorRow = 3;
       },
       true,
       {40, 3, 40, 3}},
      // Shown but in its off phase the cursor is not drawn: only the warning changes.
      {"cursor in its off phase",
       [](pc::TextScreen& t) {
         t.cursorHidden = false;
         t.cursorColumn = 40, t.cursorRow = 3;
       },
       false,
       {14, 14, 31, 14}},
      {"colour only", [](pc::TextScreen& t) { t.At(0, 24).attr = 0x1E; }, true, {0, 24, 0, 24}},
      {"the same text again",
       [](pc::TextScreen& t) {
         t.At(5, 5) = {' ', 0x70};
       },
       true,
       {}},
      {"two corners",
       [](pc::TextScreen& t) {
         t.At(0, 0) = {'a', 0x70};
         t.At(79, 24) = {'z', 0x70};
       },
       true,
       {0, 0, 79, 24}},
  };
  for (const TextChange& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    shown = {};
    const pc::TextScreen before = machine->text;
    Present(true);
    c.change(machine->text);
    ++machine->text.version;
    const Rect cells = pc::ChangedTextCells(before, true, machine->text, c.blinkAfter);
    EXPECT_EQ(cells.x0, c.cells.x0);
    EXPECT_EQ(cells.y0, c.cells.y0);
    EXPECT_EQ(cells.x1, c.cells.x1);
    EXPECT_EQ(cells.y1, c.cells.y1);
    EXPECT_EQ(cells.Empty(), c.cells.Empty());

    EXPECT_TRUE(pc::NeedsPresent(*machine, c.blinkAfter, shown));
    const std::vector<Box> drawn = Present(c.blinkAfter);
    if (c.cells.Empty()) {
      EXPECT_TRUE(drawn.empty());
    } else {
      const Rect pixels{c.cells.x0 * 8, c.cells.y0 * 16, c.cells.x1 * 8 + 7, c.cells.y1 * 16 + 15};
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0],
                pc::ScaleRect(picture, pc::kTextImageWidth, pc::kTextImageHeight, pixels));
    }
    EXPECT_TRUE(SamePixels(Whole(c.blinkAfter), window));
    EXPECT_FALSE(pc::NeedsPresent(*machine, c.blinkAfter, shown));
  }
}

TEST_F(Presenting, ABlinkPhaseMattersOnlyWhereSomethingBlinks) {
  Present(true);
  EXPECT_FALSE(pc::NeedsPresent(*machine, true, shown));
  EXPECT_TRUE(pc::NeedsPresent(*machine, false, shown));  // the warning blinks
  for (auto& cell : machine->text.cells) cell.attr &= 0x7F;
  ++machine->text.version;
  Present(true);
  EXPECT_FALSE(pc::NeedsPresent(*machine, false, shown));  // nothing blinks, no cursor
  machine->text.cursorHidden = false;
  ++machine->text.version;
  Present(true);
  EXPECT_TRUE(pc::NeedsPresent(*machine, false, shown));  // the cursor does
}

TEST_F(Presenting, GraphicsFramesDrawTheDirtyRectangleAndThePointer) {
  Present(true);
  machine->mode = pc::VideoMode::kGraphics;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x) machine->plane.Set(x, y, (x / 20 + y / 20) & 15);
  ++machine->plane.version;
  machine->mouse.hideLevel = 0;
  machine->mouse.x = 200, machine->mouse.y = 400;
  machine->mouse.shape.screenMask.fill(0x3FFF);
  machine->mouse.shape.cursorMask.fill(0x4000);
  const std::vector<Box> first = Present(true);  // a mode change: all of it
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (Box{0, 0, kWidth, kHeight}));
  EXPECT_FALSE(pc::NeedsPresent(*machine, false, shown));

  // A painted cell, and the pointer moved away from where it was.
  for (int y = 21; y <= 39; ++y)
    for (int x = 21; x <= 39; ++x) machine->plane.Set(x, y, 12);
  machine->plane.Touch(21, 21, 39, 39);
  machine->mouse.x = 30, machine->mouse.y = 30;
  ++machine->mouse.version;
  EXPECT_TRUE(pc::NeedsPresent(*machine, true, shown));
  const std::vector<Box> drawn = Present(true);
  // At scale 2: the cell, where the pointer was (16 x 16 from its hot spot at 200, 400) and
  // where it is now (from 30, 30).
  EXPECT_EQ(drawn, (std::vector<Box>{{42, 42, 38, 38}, {400, 800, 32, 32}, {60, 60, 32, 32}}));
  EXPECT_TRUE(machine->plane.dirty.Empty());
  EXPECT_TRUE(SamePixels(Whole(true), window));

  // Left out (a page after a finger's touch): only where the pointer is is drawn again, as the
  // frame without it; the plane is the same. Back in, the pointer is there again.
  EXPECT_TRUE(pc::NeedsPresent(*machine, true, shown, false));
  EXPECT_EQ(pc::PresentFrame(*machine, true, kIdentity, image, shown, window.Target(), false),
            (std::vector<Box>{{60, 60, 32, 32}}));
  EXPECT_FALSE(pc::NeedsPresent(*machine, true, shown, false));
  Window without(kWidth, kHeight);
  pc::ShownFrame nothingShown;
  std::vector<uint8_t> freshImage;
  machine->mouse.hideLevel = -1;  // hidden: the frame the program drew, nothing over it
  pc::PresentFrame(*machine, true, kIdentity, freshImage, nothingShown, without.Target());
  machine->mouse.hideLevel = 0;
  EXPECT_TRUE(SamePixels(without, window));
  EXPECT_TRUE(pc::NeedsPresent(*machine, true, shown));
  EXPECT_EQ(Present(true), (std::vector<Box>{{60, 60, 32, 32}}));
  EXPECT_TRUE(SamePixels(Whole(true), window));
}

}  // namespace

namespace {

// The picture a screenshot takes is what a 640 x 480 window shows, without the driver's pointer:
// the plane as it is, or the text screen in its blink phase stretched to 480 lines.
TEST(WindowView, TheLogicalScreenIsWhatA640By480WindowShowsWithoutThePointer) {
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = pc::VideoMode::kGraphics;
  for (int i = 0; i < pc::kScreenWidth * pc::kScreenHeight; ++i)
    machine->plane.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 3 + i / 2000) & 15);
  machine->mouse.hideLevel = 0;  // shown, over the middle of the screen
  const auto plane = pc::LogicalScreen(*machine, true);
  EXPECT_TRUE(std::equal(plane.begin(), plane.end(), machine->plane.pixels.begin(),
                         machine->plane.pixels.end()));

  machine->mode = pc::VideoMode::kText;
  for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i)
    machine->text.cells[static_cast<size_t>(i)] = {static_cast<uint8_t>(i),
                                                   static_cast<uint8_t>(i)};
  for (bool blinkOn : {true, false}) {
    Window window(pc::kScreenWidth, pc::kScreenHeight);
    pc::ShownFrame nothingShown;
    std::vector<uint8_t> textImage;
    pc::PresentFrame(*machine, blinkOn, kIdentity, textImage, nothingShown, window.Target());
    const auto shot = pc::LogicalScreen(*machine, blinkOn);
    ASSERT_EQ(shot.size(), window.pixels.size());
    int wrong = 0;
    for (size_t i = 0; i < shot.size(); ++i) wrong += shot[i] != window.pixels[i];
    EXPECT_EQ(wrong, 0) << "blink " << blinkOn;
  }
  EXPECT_NE(pc::LogicalScreen(*machine, true), pc::LogicalScreen(*machine, false));
}

}  // namespace
