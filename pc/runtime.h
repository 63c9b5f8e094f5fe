// The run-time library: program end, the run-time error report, the I/O check, heap
// allocation with its overflow error, and the hooks for the host's requests to close and to undo.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <source_location>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "pc/hooks.h"
#include "pc/pascal_string.h"

// Thrown to end the program: unwinds to the host's runner, which exits with `code`.
struct ProgramEnded {
  int code;
};

// The nearest whole number, halves away from zero (the language's Round), as a 16-bit integer.
inline int16_t Round(double value) {
  return static_cast<int16_t>(std::lround(value));
}

// Resets the run-time library's state at program start.
void InitRuntime();

// Ends the program with an exit code.
[[noreturn]] void Halt(int code);

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF to standard output and ends the program
// with exit code `code`. The location names the call site; the same site gives the same text.
[[noreturn]] void RunError(int code, std::source_location where = std::source_location::current());

// The location text of a call site, as the report shows it ("SSSS:OOOO").
std::string_view ErrorLocation(const std::source_location& where, char (&buffer)[10]);

// Writes bytes to the program's standard output.
void WriteOutput(std::string_view bytes);

// Heap allocation: an object the heap has no room for ends the program with run-time error 203,
// reported at the caller's line.
void* GetMem(size_t size, std::source_location where = std::source_location::current());
// A new object on the heap, made by its default constructor.
template <typename T>
T* New(std::source_location where = std::source_location::current()) {
  return new (GetMem(sizeof(T), where)) T();
}
// The arguments of a constructor, for New: New<PushButton>(Init(x, y, ...)) is the language's
// New(PPushButton, Init(x, y, ...)). (Held apart so that the caller's line can still be taken.)
template <typename... Args>
std::tuple<std::decay_t<Args>...> Init(Args&&... args) {
  return {std::forward<Args>(args)...};
}
// A new object on the heap, made by the constructor that takes `init`'s arguments.
template <typename T, typename... Args>
T* New(std::tuple<Args...> init, std::source_location where = std::source_location::current()) {
  void* block = GetMem(sizeof(T), where);
  return std::apply([block](auto&&... args) { return new (block) T(std::move(args)...); },
                    std::move(init));
}
// Releases an object made by New.
template <typename T>
void Dispose(T* object) {
  if (object == nullptr) return;
  object->~T();
  ::operator delete(static_cast<void*>(object));
}

// What closing the program's window means at this point of the run. The host asks for it
// (RequestClose, pc/host.h) from inside a poll; the handler ends the program (it must not return).
using CloseHandler = void (*)();
void SetCloseHandler(CloseHandler handler);

// The window's undo and redo (pc/hooks.h): while a handler is set (in the editor) the host hands
// them to it from inside a poll; while none is, the key is treated as any other.
using EditCommandHandler = void (*)(EditCommand command);
void SetEditCommandHandler(EditCommandHandler handler);

// The program sets a reader of its drawing (pc/hooks.h) while there is one to lose; the host
// calls it from inside a poll, where it reads the screen and changes nothing. Null: there is none.
void SetDrawingReader(DrawingReader reader);

// Functions run, newest first, when the program ends by Halt or RunError (for example to
// discard a half-written file). A function already registered is not added again.
using ExitProc = void (*)();
void AddExitProc(ExitProc proc);
