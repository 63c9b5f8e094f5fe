// The mouse unit: calls into the mouse driver (int 33h), the pointer shown or hidden, position
// and buttons, the wait for a click, the pointer's range and its shape.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "pc/pascal_string.h"

// A pointer shape as a 16 x 16 picture of characters: space transparent, "0" black, "1" white,
// "2" the screen inverted, anything else black.
struct CursorShape {
  int16_t hotX;
  int16_t hotY;
  std::array<PString<16>, 16> rows;
};

// True while the pointer is shown.
extern bool mouseVisible;
// The button count the driver reported at its reset (low 8 bits).
extern uint8_t mouseButtonCount;
// The segment handed to the driver in ES for the functions that take a far address.
extern uint16_t mouseBufferSegment;
// The driver functions that take a far address in ES:DX.
extern const std::bitset<256> addressFunctions;

extern const CursorShape arrowShape;
extern const CursorShape handShape;
extern const CursorShape starShape;
extern const CursorShape questionShape;

// Issues one driver call; the four words come back as the driver leaves them.
void MouseCall(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx);
// Resets the driver; true when one answered. The pointer is hidden afterwards.
bool MouseReset();
void MouseShow();
void MouseHide();
void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons);
// Waits until every button is up, then until one is down; yields that moment's state.
void MouseWaitClick(int16_t& x, int16_t& y, uint16_t& buttons);
// Confines the pointer to the rectangle; the corners may come in either order.
void MouseSetRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void MouseSetCursorShape(const CursorShape& shape);
// 2 to the power n; 1 when n <= 0.
uint16_t PowerOfTwo(int16_t n);
