// The heap's room, behind GetMem: as much as the process has in the shipped programs
// (pc/heap_plain.cpp), a limit a test sets in test programs (pc/heap_limit.h).
#pragma once

#include <cstddef>

namespace pc {

// Takes `bytes` of the heap's room; false when it has not that much.
bool HeapHasRoom(size_t bytes);
// The room of a fresh program.
void ResetHeap();

}  // namespace pc
