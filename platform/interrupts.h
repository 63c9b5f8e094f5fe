// The software-interrupt service: int 10h (BIOS video) and int 33h (the mouse driver), with a
// register set of 16-bit words, and far addresses for the calls that take them.
#pragma once

#include <cstdint>

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

// Issues an interrupt: the handler reads the registers and leaves its results in them.
// Interrupts other than 10h and 33h return the registers unchanged.
void Intr(uint8_t number, Registers& regs);

// The segment and offset of a far address. Each segment stands for a 64 KB window of the
// process's memory that starts at the first address asked for in it.
uint16_t Seg(const void* address);
uint16_t Ofs(const void* address);

namespace pc {
// The memory a far address names; null for a segment never handed out.
const void* FarPointer(uint16_t segment, uint16_t offset);
// Forgets every segment (program start).
void ResetSegments();
}  // namespace pc
