// A heap with a room the test sets, counted down by every allocation.
#include "pc/heap_limit.h"

#include "pc/heap.h"
#include "pc/start_values.h"

namespace {
// Bytes the heap still has room for; negative when it is unlimited.
long long heapRoom = -1;
PC_START_VALUES(heapRoom);
}  // namespace

void SetHeapLimit(long long bytes) {
  heapRoom = bytes;
}

namespace pc {

bool HeapHasRoom(size_t bytes) {
  if (heapRoom < 0) return true;
  if (static_cast<long long>(bytes) > heapRoom) return false;
  heapRoom -= static_cast<long long>(bytes);
  return true;
}

void ResetHeap() {
  heapRoom = -1;
}

}  // namespace pc
