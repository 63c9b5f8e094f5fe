// The software-interrupt service: int 10h (BIOS video) and int 33h (the mouse driver), with a
// register set of 16-bit words, and far addresses for the calls that take them.
#pragma once

#include <cstdint>

#include "pc/far_address.h"
#include "pc/registers.h"

// Issues an interrupt: the handler reads the registers and leaves its results in them.
// Interrupts other than 10h and 33h return the registers unchanged.
void Intr(uint8_t number, Registers& regs);
