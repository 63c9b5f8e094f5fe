// A function of a shared library the process has already loaded, found by name, so that a host
// can reach a library its window library brought in without linking it.
#pragma once

namespace os {

// The address of `symbol` in `library` when the process has loaded that library; null
// otherwise. The library stays loaded as long as whoever loaded it keeps it.
void* LoadedSymbol(const char* library, const char* symbol);

}  // namespace os
