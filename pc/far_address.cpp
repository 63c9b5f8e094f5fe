// The segment table behind far addresses.
#include "pc/far_address.h"

#include <array>
#include <cstddef>

#include "pc/start_values.h"

namespace {

// Segment n + 1 covers the 64 KB from segmentBase[n]; 0 is never a valid segment.
constexpr size_t kSegments = 64;
std::array<uintptr_t, kSegments> segmentBase{};
size_t segmentCount = 0;
size_t nextReuse = 0;  // when the table is full, the oldest entry is handed out again
PC_START_VALUES(segmentBase, segmentCount, nextReuse);
// A segment is reused for an address only when at least this much of it follows the address.
constexpr uintptr_t kWindowRoom = 0x1000;

size_t SegmentIndexFor(uintptr_t address) {
  for (size_t i = 0; i < segmentCount; ++i)
    if (address >= segmentBase[i] && address - segmentBase[i] <= 0x10000 - kWindowRoom) return i;
  size_t index;
  if (segmentCount < kSegments) {
    index = segmentCount++;
  } else {
    index = nextReuse;
    nextReuse = (nextReuse + 1) % kSegments;
  }
  segmentBase[index] = address;
  return index;
}

}  // namespace

uint16_t Seg(const void* address) {
  return static_cast<uint16_t>(SegmentIndexFor(reinterpret_cast<uintptr_t>(address)) + 1);
}

uint16_t Ofs(const void* address) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  return static_cast<uint16_t>(a - segmentBase[SegmentIndexFor(a)]);
}

namespace pc {

const void* FarPointer(uint16_t segment, uint16_t offset) {
  if (segment == 0 || segment > segmentCount) return nullptr;
  return reinterpret_cast<const void*>(segmentBase[segment - 1] + offset);
}

void ResetSegments() {
  segmentCount = 0;
  nextReuse = 0;
}

}  // namespace pc
