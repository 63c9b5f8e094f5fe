// The graphics library over the machine's plane: state, primitives, fills and text.
#include "pc/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/font_data.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "pc/start_values.h"
#include "pc/stroke_font.h"

namespace {

// Drawing calls change pixels in the machine's plane and report the touched rectangle, using one
// shared state for colours, fill and text settings. InitGraph opens the mode and resets that
// state; the drawing and settings calls go through Guard first, which ends the program when no
// mode is open. Lines and bitmap text reach the plane through Plot, which clips each pixel, while
// Bar and FloodFill clip for themselves and write whole runs. CloseGraph hands the screen back to
// a cleared text mode.
constexpr FillPatternType kSolidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr TextSettingsType kDefaultText = {DefaultFont, HorizDir, 1, LeftText, TopText};

// The library's drawing state; meaningful only while a mode is open.
struct GraphState {
  bool open = false;
  // Set when InitGraph fails and held until GraphResult reads it, which puts it back to grOk.
  int16_t result = grOk;
  uint8_t colour = 15;
  uint8_t background = 0;
  uint16_t fillStyle = SolidFill;
  uint8_t fillColour = 15;
  FillPatternType userPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TextSettingsType text = kDefaultText;
};
GraphState state;
PC_START_VALUES(state);

pc::GraphicsPlane& Plane() {
  return pc::TheMachine().plane;
}

void Guard() {
  if (state.open) return;
  WriteOutput("BGI Error: Graphics not initialized (use InitGraph)\r\n");
  Halt(1);
}

bool OnScreen(int x, int y) {
  return x >= 0 && y >= 0 && x < pc::kScreenWidth && y < pc::kScreenHeight;
}

// Clipping happens here pixel by pixel, so callers may pass coordinates outside the screen, and a
// line that is partly outside keeps its exact slope.
void Plot(int x, int y, uint8_t colour) {
  if (!OnScreen(x, y)) return;
  Plane().Set(x, y, colour);
  Plane().Touch(x, y, x, y);
}

// The pattern in force for fills.
const uint8_t* FillPattern() {
  if (state.fillStyle == UserFill) return state.userPattern;
  // Null stands for "background everywhere"; callers must test for it before indexing. Any style
  // other than EmptyFill and UserFill, 5 for example, falls through to solid.
  if (state.fillStyle == EmptyFill) return nullptr;
  return kSolidPattern;
}

uint8_t FillColourAt(int x, int y) {
  const uint8_t* pattern = FillPattern();
  if (pattern == nullptr) return state.background;
  // The pattern is anchored to the screen, not to the shape, so neighbouring fills join without a
  // seam. At x = 10, x & 7 is 2 and the shift is 5, which picks the third pixel from the left.
  return ((pattern[y & 7] >> (7 - (x & 7))) & 1) ? state.fillColour : state.background;
}

// Sets `count` bytes to `value`, eight at a time: the runs of a cell are short, where a string
// store's start-up would cost more than the stores themselves.
void FillRun(uint8_t* out, int count, uint8_t value) {
  // The multiplication copies the byte into all eight lanes: 0x0F becomes 0x0F0F0F0F0F0F0F0F. A
  // count of 20 then takes two 8-byte stores and four single bytes, never writing past the run.
  const uint64_t word = 0x0101010101010101ull * value;
  int i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(out + i, &word, sizeof word);
  for (; i < count; ++i) out[i] = value;
}

// Bresenham's line for all directions, both end points included. From (0,0) to (3,1), err starts
// at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
void DrawLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Taken once, before either step, because both tests must see the same error; one pass may
    // move in x and y together.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

// Gives DrawStrokeText a line callback without a colour parameter; the current colour is read at
// each call.
void LineInColour(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y2, state.colour);
}

// A size of 0 stays 0 in the settings and is drawn as 1 here; the stroke font is passed the raw
// value.
int BitmapSize() {
  return state.text.charSize == 0 ? 1 : state.text.charSize;
}

int WidthOf(std::string_view text) {
  if (state.text.font == DefaultFont) return 8 * BitmapSize() * static_cast<int>(text.size());
  return pc::StrokeTextWidth(text, state.text.charSize);
}

int HeightOf() {
  if (state.text.font == DefaultFont) return 8 * BitmapSize();
  return pc::StrokeTextHeight(state.text.charSize);
}

void DrawBitmapText(int left, int top, std::string_view text) {
  const int size = BitmapSize();
  const bool vertical = state.text.direction == VertDir;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = pc::kFont8x8[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        if (!((glyph[row] >> (7 - col)) & 1)) continue;
        for (int sy = 0; sy < size; ++sy)
          for (int sx = 0; sx < size; ++sx) {
            const int gx = col * size + sx, gy = row * size + sy;
            const int advance = static_cast<int>(i) * 8 * size;
            // Glyph columns become screen rows counted up from the bottom of the box. For two
            // characters at size 1 the width is 16, so the first column lands on top + 15 and the
            // last on top + 0.
            if (vertical)  // turned a quarter left: the text runs upwards
              Plot(left + gy, top + WidthOf(text) - 1 - (advance + gx), state.colour);
            else
              Plot(left + advance + gx, top + gy, state.colour);
          }
      }
  }
}

}  // namespace

void InitGraphLibrary() {
  // Replaces the library's state only; the machine's video mode and plane stay as they are.
  state = GraphState{};
}

void DetectGraph(int16_t& driver, int16_t& mode) {
  if (pc::TheMachine().hasGraphicsAdapter) {
    driver = VGA;
    mode = VGAHi;
  } else {
    driver = grNotDetected;
    mode = 0;
  }
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view) {
  if (driver == Detect) DetectGraph(driver, mode);
  // Also catches a failed detection, which has left grNotDetected in driver. Failure changes only
  // the result code, so a mode that was already open stays open with its settings.
  if (!pc::TheMachine().hasGraphicsAdapter || driver != VGA) {
    state.result = grNotDetected;
    driver = grNotDetected;
    return;
  }
  // The caller's mode is overwritten, whatever it asked for.
  mode = VGAHi;
  state = GraphState{};
  state.open = true;
  auto& machine = pc::TheMachine();
  machine.mode = pc::VideoMode::kGraphics;
  machine.plane.pixels.fill(0);
  // The fill above writes the pixels directly, so the whole plane has to be reported as changed.
  machine.plane.Touch(0, 0, pc::kScreenWidth - 1, pc::kScreenHeight - 1);
}

int16_t GraphResult() {
  const int16_t result = state.result;
  state.result = grOk;
  return result;
}

void CloseGraph() {
  Guard();
  state.open = false;
  auto& machine = pc::TheMachine();
  machine.mode = pc::VideoMode::kText;
  // Setting the text mode again clears the screen, as the BIOS does.
  machine.text.cells.fill(pc::TextCell{});
  ++machine.text.version;
}

int16_t GetMaxX() {
  Guard();
  return pc::kScreenWidth - 1;
}

int16_t GetMaxY() {
  Guard();
  return pc::kScreenHeight - 1;
}

void SetColor(uint16_t colour) {
  Guard();
  // Only the low four bits count: 17 selects colour 1.
  state.colour = colour & 0x0F;
}

uint16_t GetColor() {
  Guard();
  return state.colour;
}

void SetBkColor(uint16_t colour) {
  Guard();
  state.background = colour & 0x0F;
}

uint16_t GetBkColor() {
  Guard();
  return state.background;
}

void PutPixel(int16_t x, int16_t y, uint16_t colour) {
  Guard();
  Plot(x, y, colour & 0x0F);
}

uint16_t GetPixel(int16_t x, int16_t y) {
  Guard();
  return OnScreen(x, y) ? Plane().Get(x, y) : 0;
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Guard();
  DrawLine(x1, y1, x2, y2, state.colour);
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Guard();
  DrawLine(x1, y1, x2, y1, state.colour);
  DrawLine(x2, y1, x2, y2, state.colour);
  DrawLine(x2, y2, x1, y2, state.colour);
  DrawLine(x1, y2, x1, y1, state.colour);
}

void SetFillStyle(uint16_t pattern, uint16_t colour) {
  Guard();
  // The user pattern is left alone, so choosing UserFill here brings back the last one set, or all
  // ones if none was set since InitGraph.
  state.fillStyle = pattern;
  state.fillColour = colour & 0x0F;
}

void SetFillPattern(const FillPatternType& pattern, uint16_t colour) {
  Guard();
  std::copy_n(pattern, 8, state.userPattern);
  state.fillStyle = UserFill;
  state.fillColour = colour & 0x0F;
}

void GetFillPattern(FillPatternType& pattern) {
  Guard();
  std::copy_n(state.userPattern, 8, pattern);
}

void GetFillSettings(FillSettingsType& settings) {
  Guard();
  settings = {state.fillStyle, state.fillColour};
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Guard();
  // Corners may come in either order and are clipped to the last column and row, since the rows
  // below are written without Plot's check. x from 700 to 600 gives 600..639; x from 700 to 800
  // gives left 700 and right 639, which the next test drops.
  const int left = std::max<int>(0, std::min(x1, x2)), right = std::min<int>(639, std::max(x1, x2));
  const int top = std::max<int>(0, std::min(y1, y2)), bottom = std::min<int>(479, std::max(y1, y2));
  if (left > right || top > bottom) return;
  // Row by row: a pattern row of one colour (every row of the solid fill) is one run.
  const uint8_t* pattern = FillPattern();
  const uint8_t fore = state.fillColour & 0x0F, back = state.background & 0x0F;
  uint8_t* const pixels = Plane().pixels.data();
  for (int y = top; y <= bottom; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(y) * pc::kScreenWidth;
    const uint8_t bits = pattern != nullptr ? pattern[y & 7] : 0;
    if (bits == 0xFF || bits == 0x00) {
      FillRun(row + left, right - left + 1, bits != 0 ? fore : back);
      continue;
    }
    for (int x = left; x <= right; ++x) row[x] = ((bits >> (7 - (x & 7))) & 1) ? fore : back;
  }
  Plane().Touch(left, top, right, bottom);
}

// Spreads from the seed over any colour until it meets the border colour or the screen's edge,
// moving up, down and sideways but not diagonally. A seed off the screen or on the border colour
// paints nothing.
void FloodFill(int16_t seedX, int16_t seedY, uint16_t border) {
  Guard();
  const uint8_t edge = border & 0x0F;
  if (!OnScreen(seedX, seedY) || Plane().Get(seedX, seedY) == edge) return;
  // The fill may paint the colour it started on, so visited pixels are tracked apart.
  std::vector<bool> visited(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight);
  auto open = [&](int x, int y) {
    return OnScreen(x, y) && !visited[static_cast<size_t>(y) * pc::kScreenWidth + x] &&
           Plane().Get(x, y) != edge;
  };
  std::vector<std::pair<int, int>> seeds{{seedX, seedY}};
  while (!seeds.empty()) {
    auto [x, y] = seeds.back();
    seeds.pop_back();
    // The same pixel can be pushed several times, from the runs above and below it; the later
    // copies are dropped here. Each accepted seed marks at least one new pixel, so the loop ends.
    if (!open(x, y)) continue;
    int left = x, right = x;
    while (open(left - 1, y)) --left;
    while (open(right + 1, y)) ++right;
    for (int i = left; i <= right; ++i) {
      visited[static_cast<size_t>(y) * pc::kScreenWidth + i] = true;
      Plane().Set(i, y, FillColourAt(i, y));
    }
    Plane().Touch(left, y, right, y);
    for (int i = left; i <= right; ++i) {
      if (open(i, y - 1)) seeds.emplace_back(i, y - 1);
      if (open(i, y + 1)) seeds.emplace_back(i, y + 1);
    }
  }
}

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t charSize) {
  Guard();
  // Unknown fonts and directions fall back to the default font and horizontal text, and sizes
  // above 10 become 10.
  state.text.font = font <= TriplexFont ? font : DefaultFont;
  state.text.direction = direction == VertDir ? VertDir : HorizDir;
  state.text.charSize = std::min<uint16_t>(charSize, 10);
}

void SetTextJustify(uint16_t horiz, uint16_t vert) {
  Guard();
  // One value out of range rejects the call, leaving both settings unchanged.
  if (horiz > RightText || vert > TopText) return;
  state.text.horiz = horiz;
  state.text.vert = vert;
}

void GetTextSettings(TextSettingsType& settings) {
  Guard();
  settings = state.text;
}

uint16_t TextWidth(std::string_view text) {
  Guard();
  return static_cast<uint16_t>(WidthOf(text));
}

uint16_t TextHeight(std::string_view) {
  Guard();
  return static_cast<uint16_t>(HeightOf());
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  Guard();
  const bool vertical = state.text.direction == VertDir;
  // Vertical text swaps the box's sides, so the justification below works on the box as it appears
  // on screen.
  const int w = vertical ? HeightOf() : WidthOf(text);
  const int h = vertical ? WidthOf(text) : HeightOf();
  int left = x, top = y;
  if (state.text.horiz == CenterText) left -= w / 2;
  if (state.text.horiz == RightText) left -= w;
  if (state.text.vert == CenterText) top -= h / 2;
  // With font 0, a height of 8 and y = 50, top is 43 and the rows are 43..50, the last one on y
  // itself. The stroke font subtracts the full height, which puts its baseline on y.
  if (state.text.vert == BottomText) top -= state.text.font == DefaultFont ? h - 1 : h;
  if (state.text.font == DefaultFont)
    DrawBitmapText(left, top, text);
  else
    pc::DrawStrokeText(left, top, text, state.text.charSize, vertical, LineInColour);
}
