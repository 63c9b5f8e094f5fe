// The tests' seam into the heap: linked only into test programs, where a test can give the heap
// a limit, so that the program's 203 ends can be made.
#pragma once

// The heap has room for `bytes` more bytes (negative: no limit) until the next program start.
void SetHeapLimit(long long bytes);
