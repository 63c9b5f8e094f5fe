// What the program and its host hand each other through the run-time library: the window's own
// editing commands, and the drawing the program would save if it ended now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// (Beside the run-time library's own names, outside any namespace.)

// The window's own editing keys, beyond what the program reads: undo and redo of the pictures.
enum class EditCommand { kUndo, kRedo };

// What the program would save if it ended now, for a host that keeps it on disk meanwhile (the
// window's journal, against the ends the program cannot see: SIGKILL, a crash, a power cut).
struct DrawingOnScreen {
  std::string_view name;  // what the program calls it (a car's name)
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};
using DrawingReader = DrawingOnScreen (*)();
