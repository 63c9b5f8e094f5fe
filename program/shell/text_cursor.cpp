// The text cursor switched off through the BIOS video service.
#include "program/shell/text_cursor.h"

#include "pc/interrupts.h"

void HideTextCursor() {
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = 0x2020;  // CH bit 5: no cursor
  Intr(0x10, regs);
}
