// The heap of the shipped programs: the process's own memory, which GetMem asks itself.
#include "pc/heap.h"

namespace pc {

bool HeapHasRoom(size_t) {
  return true;
}

void ResetHeap() {}

}  // namespace pc
