// The values the program's globals hold when it is loaded, named by each unit beside its globals,
// so that a process that runs the program again and again (the tests, the fuzz targets) can put
// every one of them back, and a check can tell that none was left out:
//
//   PC_START_VALUES(currentPanel, currentColumn, currentRow, currentColour, exitRequested);
//   PC_CONSTANTS(arrowShape, handShape);  // globals never changed once made
//
// once a unit, after the globals' definitions. A build with no program that runs the program twice
// (the page's: its tests are native) defines QUARDOVIN_NO_START_VALUES: nothing is named there,
// and it carries neither the records nor what keeps each global. The shipped programs keep nothing
// (pc/start_values_plain.cpp); the programs with the test seams keep the values at load and put
// them back with RestoreStartValues (pc/start_values_kept.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string_view>
#include <type_traits>

namespace pc {

// A global and how to keep its value now: the function returned puts that value back.
struct StartValue {
  void* global;
  std::function<void()> (*keep)(void* global);
};

// Records a unit's globals, `names` their names as written in it, separated by commas. Returns
// true, for the definition the macros make.
bool KeepStartValues(std::string_view unit, std::string_view names,
                     std::initializer_list<StartValue> globals);

// Keeps a global's value: its bytes, or a copy; a global that cannot be copied (an open file's
// record) is what its default constructor makes at load, and is made anew.
template <typename T>
std::function<void()> KeepValue(void* global) {
  T& value = *static_cast<T*>(global);
  if constexpr (std::is_trivially_copyable_v<T>) {
    std::array<unsigned char, sizeof(T)> start;
    std::memcpy(start.data(), &value, sizeof(T));
    return [&value, start] { std::memcpy(&value, start.data(), sizeof(T)); };
  } else if constexpr (std::is_copy_assignable_v<T>) {
    return [&value, start = value] { value = start; };
  } else {
    static_assert(std::is_default_constructible_v<T>, "a global is copied or made anew");
    return [&value] {
      value.~T();
      new (&value) T();
    };
  }
}

#if defined(QUARDOVIN_NO_START_VALUES)
template <typename... T>
bool KeepStartValuesOf(std::string_view, std::string_view, T&...) {
  return true;
}
#else
template <typename... T>
bool KeepStartValuesOf(std::string_view unit, std::string_view names, T&... globals) {
  return KeepStartValues(unit, names, {StartValue{&globals, &KeepValue<T>}...});
}
#endif

}  // namespace pc

#if defined(QUARDOVIN_NO_START_VALUES)
#define PC_START_VALUES(...) static_assert(true)
#define PC_CONSTANTS(...) static_assert(true)
#else
#define PC_START_VALUES(...)                             \
  [[maybe_unused]] static const bool pcStartValuesKept = \
      ::pc::KeepStartValuesOf(__FILE__, #__VA_ARGS__, __VA_ARGS__)
#define PC_CONSTANTS(...)                               \
  [[maybe_unused]] static const bool pcConstantsNamed = \
      ::pc::KeepStartValues(__FILE__, #__VA_ARGS__, {})
#endif
