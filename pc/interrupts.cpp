// Interrupt dispatch and BIOS video function 01h.
#include "pc/interrupts.h"

#include "pc/machine.h"
#include "pc/mouse_driver.h"

namespace {

void VideoInterrupt(Registers& regs) {
  const uint8_t function = regs.ax >> 8;
  if (function == 0x01) {  // set text cursor shape; bit 5 of the start line hides it
    auto& text = pc::TheMachine().text;
    text.cursorHidden = (regs.cx >> 8) & 0x20;
    ++text.version;
  }
}

}  // namespace

void Intr(uint8_t number, Registers& regs) {
  switch (number) {
    case 0x10:
      VideoInterrupt(regs);
      break;
    case 0x33:
      pc::MouseDriverInterrupt(regs);
      break;
    default:
      break;
  }
}
