// The mouse unit's calls into the driver.
#include "program/mouse/mouse.h"

#include "pc/interrupts.h"
#include "pc/start_values.h"

// Each driver request is packed into four words, and MouseCall carries them through interrupt 33h
// and back. The visibility flag is shared state: reset, show and hide keep it in step with the
// driver, and show and hide consult it before calling. Setting a pointer shape turns its character
// picture into two bit masks and records their segment first, because MouseCall takes ES from
// there.
bool mouseVisible = false;
uint8_t mouseButtonCount = 0;
uint16_t mouseBufferSegment = 0;

const std::bitset<256> addressFunctions = [] {
  std::bitset<256> set;
  for (int function : {9, 12, 20, 22, 23}) set.set(function);
  return set;
}();
PC_START_VALUES(mouseVisible, mouseButtonCount, mouseBufferSegment);
PC_CONSTANTS(addressFunctions);

void MouseCall(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  // The function number is the low byte of AX; ES is loaded only for functions that read a far
  // address, so mouseBufferSegment must be set before such a call.
  if (addressFunctions.test(ax & 0xFF)) regs.es = mouseBufferSegment;
  Intr(0x33, regs);
  ax = regs.ax;
  bx = regs.bx;
  cx = regs.cx;
  dx = regs.dx;
}

bool MouseReset() {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  mouseButtonCount = static_cast<uint8_t>(bx & 0xFF);
  mouseVisible = false;
  return ax != 0;
}

void MouseShow() {
  if (mouseVisible) return;
  uint16_t ax = 1, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  mouseVisible = true;
}

void MouseHide() {
  // The driver counts hides, so a second one in a row would need a second show; the flag keeps
  // them paired.
  if (!mouseVisible) return;
  uint16_t ax = 2, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  mouseVisible = false;
}

void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons) {
  uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  x = static_cast<int16_t>(cx);
  y = static_cast<int16_t>(dx);
  buttons = bx;
}

void MouseWaitClick(int16_t& x, int16_t& y, uint16_t& buttons) {
  // Waiting for release first keeps a button still held from an earlier click from counting as a
  // new one.
  do MouseGetState(x, y, buttons);
  while (buttons != 0);
  do MouseGetState(x, y, buttons);
  while (buttons == 0);
}

void MouseSetRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  uint16_t ax = 7, bx = 0, cx = static_cast<uint16_t>(x1), dx = static_cast<uint16_t>(x2);
  MouseCall(ax, bx, cx, dx);
  ax = 8, bx = 0, cx = static_cast<uint16_t>(y1), dx = static_cast<uint16_t>(y2);
  MouseCall(ax, bx, cx, dx);
}

void MouseSetCursorShape(const CursorShape& shape) {
  const CursorShape picture = shape;
  uint16_t maskBlock[32];  // screen mask words 0..15, cursor mask words 16..31
  for (int r = 1; r <= 16; ++r) {
    uint16_t screenWord = 0, cursorWord = 0;
    const auto& row = picture.rows[r - 1];
    for (int c = 1; c <= 16; ++c) {
      const char ch = row[c - 1];
      // The driver ANDs the screen with the first mask, then XORs the second, so "2" sets both
      // bits and inverts. Column 1 is bit 15: arrowShape's top row, blank except for "0" in
      // columns 2 and 3, gives 9FFFh and 0.
      if (ch == ' ' || ch == '2')
        screenWord = static_cast<uint16_t>(screenWord + PowerOfTwo(16 - c));
      if (ch == '1' || ch == '2')
        cursorWord = static_cast<uint16_t>(cursorWord + PowerOfTwo(16 - c));
    }
    maskBlock[r - 1] = screenWord;
    maskBlock[16 + (r - 1)] = cursorWord;
  }
  mouseBufferSegment = Seg(maskBlock);
  uint16_t ax = 9, bx = static_cast<uint16_t>(picture.hotX),
           cx = static_cast<uint16_t>(picture.hotY), dx = Ofs(maskBlock);
  MouseCall(ax, bx, cx, dx);
}

uint16_t PowerOfTwo(int16_t n) {
  uint16_t result = 1;
  for (int16_t i = 0; i < n; ++i) result = static_cast<uint16_t>(result * 2);
  return result;
}
