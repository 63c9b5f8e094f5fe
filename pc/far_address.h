// Far addresses: a segment and an offset that name memory of the process. Each segment stands
// for a 64 KB window of the process's memory that starts at the first address asked for in it.
#pragma once

#include <cstdint>

uint16_t Seg(const void* address);
uint16_t Ofs(const void* address);

namespace pc {
// The memory a far address names; null for a segment never handed out.
const void* FarPointer(uint16_t segment, uint16_t offset);
// Forgets every segment (program start).
void ResetSegments();
}  // namespace pc
