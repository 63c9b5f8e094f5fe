// Functions of the modules the process has loaded, found by name.
#include "os/loaded_library.h"

#include <windows.h>

namespace os {

void* LoadedSymbol(const char* library, const char* symbol) {
  // GetModuleHandle takes no reference: the module stays as long as its loader keeps it.
  const HMODULE module = GetModuleHandleA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}

}  // namespace os
