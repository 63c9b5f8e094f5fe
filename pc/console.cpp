// The console over the machine's text screen and keyboard buffer.
#include "pc/console.h"

#include "pc/current_host.h"
#include "pc/machine.h"
#include "pc/start_values.h"

// Text goes character by character into the machine's text screen, at the cursor that the screen
// itself holds, coloured by the current attribute and kept inside a window. The window is stored
// in 0-based screen cells, while callers give 1-based positions relative to it. Public calls that
// change cells or the cursor raise the screen's version. Keys come from the machine's queue, which
// the host is polled to fill when it is empty.
uint8_t TextAttr = 0x07;

namespace {
// The current window, 0-based screen columns and rows, inclusive.
int windowLeft = 0, windowTop = 0, windowRight = pc::kTextColumns - 1,
    windowBottom = pc::kTextRows - 1;
PC_START_VALUES(TextAttr, windowLeft, windowTop, windowRight, windowBottom);

pc::TextScreen& Screen() {
  return pc::TheMachine().text;
}

// Rows are copied from the top down, so each is read before it is overwritten. The cursor stays
// put, and a window one row high is just blanked.
void ScrollUp() {
  auto& screen = Screen();
  for (int row = windowTop; row < windowBottom; ++row)
    for (int col = windowLeft; col <= windowRight; ++col)
      screen.At(col, row) = screen.At(col, row + 1);
  for (int col = windowLeft; col <= windowRight; ++col)
    screen.At(col, windowBottom) = pc::TextCell{' ', TextAttr};
}

void LineFeed() {
  auto& screen = Screen();
  if (screen.cursorRow < windowBottom)
    ++screen.cursorRow;
  else
    ScrollUp();
}

void Put(char c) {
  auto& screen = Screen();
  switch (c) {
    case '\r':
      screen.cursorColumn = windowLeft;
      return;
    // Moves down in the same column; a new line from the left edge needs "\r" as well.
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (screen.cursorColumn > windowLeft) --screen.cursorColumn;
      return;
    case '\a':
      return;
    default:
      break;
  }
  screen.At(screen.cursorColumn, screen.cursorRow) =
      pc::TextCell{static_cast<uint8_t>(c), TextAttr};
  // Wraps as soon as the last column is filled, so a character in the bottom right cell scrolls
  // the window at once.
  if (++screen.cursorColumn > windowRight) {
    screen.cursorColumn = windowLeft;
    LineFeed();
  }
}
}  // namespace

void InitConsole() {
  TextAttr = 0x07;
  windowLeft = 0, windowTop = 0, windowRight = pc::kTextColumns - 1,
  windowBottom = pc::kTextRows - 1;
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > pc::kTextColumns || y2 > pc::kTextRows || x1 > x2 || y1 > y2) return;
  windowLeft = x1 - 1, windowTop = y1 - 1, windowRight = x2 - 1, windowBottom = y2 - 1;
  GotoXY(1, 1);
}

void ClrScr() {
  auto& screen = Screen();
  for (int row = windowTop; row <= windowBottom; ++row)
    for (int col = windowLeft; col <= windowRight; ++col)
      screen.At(col, row) = pc::TextCell{' ', TextAttr};
  GotoXY(1, 1);
  ++screen.version;
}

void GotoXY(int x, int y) {
  const int col = windowLeft + x - 1, row = windowTop + y - 1;
  if (col < windowLeft || col > windowRight || row < windowTop || row > windowBottom) return;
  auto& screen = Screen();
  screen.cursorColumn = col;
  screen.cursorRow = row;
  ++screen.version;
}

int WhereX() {
  return Screen().cursorColumn - windowLeft + 1;
}
int WhereY() {
  return Screen().cursorRow - windowTop + 1;
}

void TextColor(uint8_t colour) {
  // With TextAttr 0x17, colour 20 gives 0x10 | 0x04 | 0x80 = 0x94; a colour below 16 clears the
  // blink bit.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void TextBackground(uint8_t colour) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((colour & 0x07) << 4));
}

void Write(std::string_view text) {
  for (char c : text) Put(c);
  ++Screen().version;
}

void Write(char c) {
  Write(std::string_view(&c, 1));
}

uint8_t ReadKey() {
  auto& keys = pc::TheMachine().keyboard;
  while (keys.empty()) pc::CurrentHost().Pump(pc::TheMachine(), {true, pc::Awaited::kKey});
  const uint8_t code = keys.front();
  keys.pop_front();
  return code;
}

bool KeyPressed() {
  auto& keys = pc::TheMachine().keyboard;
  // One poll that does not wait, made only when no key is queued.
  if (keys.empty()) pc::CurrentHost().Pump(pc::TheMachine(), {false, pc::Awaited::kKey});
  return !keys.empty();
}
