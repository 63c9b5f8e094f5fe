// The driver's pointer as a viewer sees it over a frame: drawn from its masks over what the
// screen shows, never into the plane.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

// The pixel the viewer sees at (x, y) of a frame: `colour` with the driver's pointer over it,
// as (screen AND screen mask) XOR cursor mask on the colour's four bits.
inline uint8_t PointerPixel(const MouseDriverState& mouse, int x, int y, uint8_t colour) {
  const int col = x - (mouse.x - mouse.shape.hotX);
  const int row = y - (mouse.y - mouse.shape.hotY);
  if (!mouse.Visible() || col < 0 || col > 15 || row < 0 || row > 15) return colour;
  const uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
  uint8_t shown = (mouse.shape.screenMask[row] & bit) ? colour : 0;
  if (mouse.shape.cursorMask[row] & bit) shown ^= 0x0F;
  return shown;
}

// The pointer's rectangle on the screen (may reach past its edges).
inline Rect PointerRect(const MouseDriverState& mouse) {
  Rect r;
  r.Add(mouse.x - mouse.shape.hotX, mouse.y - mouse.shape.hotY, mouse.x - mouse.shape.hotX + 15,
        mouse.y - mouse.shape.hotY + 15);
  return r;
}

// Draws the pointer over a 640 x 480 frame of colour numbers (a copy of the plane).
void DrawPointer(const MouseDriverState& mouse, uint8_t* frame);

}  // namespace pc
