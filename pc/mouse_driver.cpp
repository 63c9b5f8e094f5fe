// The int 33h mouse driver: functions 0, 1, 2, 3, 7, 8 and 9 (12, 20, 22, 23 accepted and
// ignored), over the machine's mouse hardware.
#include "pc/mouse_driver.h"

#include <algorithm>

#include "pc/current_host.h"

namespace pc {
namespace {

// The driver's own pointer until a program installs one: a plain arrow.
PointerShape DefaultShape() {
  PointerShape shape;
  static constexpr uint16_t kScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                           0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                           0x30FF, 0xF87F, 0xF87F, 0xFC3F};
  static constexpr uint16_t kCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                           0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                           0x0600, 0x0300, 0x0300, 0x0000};
  std::copy(std::begin(kScreen), std::end(kScreen), shape.screenMask.begin());
  std::copy(std::begin(kCursor), std::end(kCursor), shape.cursorMask.begin());
  return shape;
}

void ClampPosition(MouseDriverState& mouse) {
  mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
  mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
}

void Reset(MouseDriverState& mouse, Registers& regs) {
  if (!mouse.installed) {
    regs.ax = 0;
    return;
  }
  // Presses and moves from before the reset (a click on the text screen) are no clicks for
  // the program that resets the driver.
  TheMachine().mouseEvents.clear();
  mouse.hideLevel = -1;
  mouse.minX = 0, mouse.maxX = kScreenWidth - 1, mouse.minY = 0, mouse.maxY = kScreenHeight - 1;
  mouse.x = kScreenWidth / 2, mouse.y = kScreenHeight / 2;
  mouse.shape = DefaultShape();
  ++mouse.version;
  regs.ax = 0xFFFF;
  regs.bx = 3;
}

void GetState(MouseDriverState& mouse, Registers& regs) {
  auto& events = TheMachine().mouseEvents;
  if (events.empty()) CurrentHost().Pump(TheMachine(), {false, Awaited::kMouse});
  if (!events.empty()) {
    const MouseEvent e = events.front();
    events.pop_front();
    const int oldX = mouse.x, oldY = mouse.y;
    mouse.x = e.x, mouse.y = e.y, mouse.buttons = e.buttons;
    ClampPosition(mouse);
    if (mouse.x != oldX || mouse.y != oldY) ++mouse.version;
  }
  regs.bx = mouse.buttons;
  regs.cx = static_cast<uint16_t>(mouse.x);
  regs.dx = static_cast<uint16_t>(mouse.y);
}

void SetRange(int& low, int& high, const Registers& regs) {
  const auto a = static_cast<int16_t>(regs.cx), b = static_cast<int16_t>(regs.dx);
  low = std::min(a, b);
  high = std::max(a, b);
}

void SetShape(MouseDriverState& mouse, const Registers& regs) {
  const auto* block = static_cast<const uint8_t*>(FarPointer(regs.es, regs.dx));
  if (block == nullptr) return;
  mouse.shape.hotX = static_cast<int16_t>(regs.bx);
  mouse.shape.hotY = static_cast<int16_t>(regs.cx);
  for (int i = 0; i < 16; ++i) {
    mouse.shape.screenMask[i] = static_cast<uint16_t>(block[2 * i] | block[2 * i + 1] << 8);
    mouse.shape.cursorMask[i] = static_cast<uint16_t>(block[32 + 2 * i] | block[33 + 2 * i] << 8);
  }
  ++mouse.version;
}

}  // namespace

void MouseDriverInterrupt(Registers& regs) {
  MouseDriverState& mouse = TheMachine().mouse;
  const Registers in = regs;
  if (mouse.installed || regs.ax == 0) {
    switch (regs.ax) {
      case 0x00:  // reset and status
        Reset(mouse, regs);
        break;
      case 0x01:  // show pointer
        if (mouse.hideLevel < 0 && ++mouse.hideLevel == 0) ++mouse.version;
        break;
      case 0x02:  // hide pointer
        if (mouse.hideLevel-- == 0) ++mouse.version;
        break;
      case 0x03:  // position and button status
        GetState(mouse, regs);
        break;
      case 0x07:  // horizontal range
        SetRange(mouse.minX, mouse.maxX, regs);
        ClampPosition(mouse);
        ++mouse.version;
        break;
      case 0x08:  // vertical range
        SetRange(mouse.minY, mouse.maxY, regs);
        ClampPosition(mouse);
        ++mouse.version;
        break;
      case 0x09:  // graphics pointer shape, masks at ES:DX
        SetShape(mouse, regs);
        break;
      case 0x0C:  // event handler
      case 0x14:  // swap event handler
      case 0x16:  // save driver state
      case 0x17:  // restore driver state
      default:
        break;
    }
  }
  CurrentHost().DriverCalled(in, regs);
}

void DrawPointer(const MouseDriverState& mouse, uint8_t* frame) {
  if (!mouse.Visible()) return;
  const Rect r = PointerRect(mouse);
  for (int y = std::max(0, r.y0); y <= std::min(kScreenHeight - 1, r.y1); ++y)
    for (int x = std::max(0, r.x0); x <= std::min(kScreenWidth - 1, r.x1); ++x) {
      uint8_t& pixel = frame[y * kScreenWidth + x];
      pixel = PointerPixel(mouse, x, y, pixel);
    }
}

}  // namespace pc
