// The run-time library's program end, error report, heap and the host's hooks.
#include "pc/runtime.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/current_host.h"
#include "pc/heap.h"
#include "pc/host.h"
#include "pc/start_values.h"

namespace {
// The system's meaning of a close request; null: end at once with code 0.
CloseHandler closeHandler = nullptr;
// What the window's undo and redo keys do now; null: they are no commands.
EditCommandHandler editCommandHandler = nullptr;
// What reads the drawing the program would save now; null: there is none.
DrawingReader drawingReader = nullptr;
// Clean-up run, newest first, when the program ends by Halt or RunError. Every end of the program
// itself, the normal one too, is a Halt; a plain return (a test's program) runs none of them.
std::vector<ExitProc> exitProcs;
PC_START_VALUES(closeHandler, editCommandHandler, drawingReader, exitProcs);
#if !defined(__cpp_exceptions)
// The host's end of the program (no start value: only the page's build has it, which keeps none).
pc::ProgramEnd programEnd = nullptr;
#endif

// CRC-16/CCITT of a text: gives each source file a stable segment number.
uint16_t Crc16(std::string_view text) {
  uint16_t crc = 0xFFFF;
  for (unsigned char c : text) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

void RunExitProcs() {
  auto procs = std::move(exitProcs);
  exitProcs.clear();
  for (auto it = procs.rbegin(); it != procs.rend(); ++it) (*it)();
}

// The last `width` digits of `value` in `base` (upper-case, leading zeros) into `out`. (No printf:
// it is all the report needs, and the page would carry printf's whole formatting for it.)
void PutDigits(char* out, unsigned value, unsigned base, int width) {
  for (int i = width - 1; i >= 0; --i, value /= base) out[i] = "0123456789ABCDEF"[value % base];
}

}  // namespace

void InitRuntime() {
  pc::ResetHeap();
  closeHandler = nullptr;
  editCommandHandler = nullptr;
  drawingReader = nullptr;
  exitProcs.clear();
}

void Halt(int code) {
  RunExitProcs();
#if defined(__cpp_exceptions)
  throw ProgramEnded{code};
#else
  if (programEnd != nullptr) programEnd(code);
  std::abort();  // no host to end it: as an exception nothing catches
#endif
}

#if !defined(__cpp_exceptions)
void pc::SetProgramEnd(ProgramEnd end) {
  programEnd = end;
}
#endif

std::string_view ErrorLocation(const std::source_location& where, char (&buffer)[10]) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  const auto segment = Crc16(file);
  const auto offset = static_cast<uint16_t>(where.line());
  PutDigits(buffer, segment, 16, 4);
  buffer[4] = ':';
  PutDigits(buffer + 5, offset, 16, 4);
  buffer[9] = '\0';
  return {buffer, 9};
}

void RunError(int code, std::source_location where) {
  char location[10];
  char number[3];
  PutDigits(number, static_cast<unsigned>(code & 0xFF), 10, 3);
  std::string report("Runtime error ");
  report.append(number, 3).append(" at ").append(ErrorLocation(where, location)).append(".\r\n");
  WriteOutput(report);
  Halt(code);
}

void WriteOutput(std::string_view bytes) {
  pc::CurrentHost().WriteOutput(bytes);
}

void* GetMem(size_t size, std::source_location where) {
  if (!pc::HeapHasRoom(size)) RunError(203, where);
  void* block = ::operator new(size, std::nothrow);
  if (block == nullptr) RunError(203, where);
  return block;
}

void SetCloseHandler(CloseHandler handler) {
  closeHandler = handler;
}

void RequestClose() {
  if (closeHandler != nullptr) closeHandler();
  Halt(0);
}

void SetEditCommandHandler(EditCommandHandler handler) {
  editCommandHandler = handler;
}

bool RequestEditCommand(EditCommand command) {
  if (editCommandHandler == nullptr) return false;
  editCommandHandler(command);
  return true;
}

void SetDrawingReader(DrawingReader reader) {
  drawingReader = reader;
}

DrawingReader CurrentDrawingReader() {
  return drawingReader;
}

void AddExitProc(ExitProc proc) {
  // Registered once: a unit that asks again on every use must not make each end run it twice.
  for (ExitProc known : exitProcs)
    if (known == proc) return;
  exitProcs.push_back(proc);
}
