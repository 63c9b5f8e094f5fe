// Symbols of loaded libraries through the dynamic linker.
#include "os/loaded_library.h"

#include <dlfcn.h>

namespace os {

void* LoadedSymbol(const char* library, const char* symbol) {
  void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* address = ::dlsym(handle, symbol);
  ::dlclose(handle);  // it stays loaded: its first loader holds it
  return address;
}

}  // namespace os
