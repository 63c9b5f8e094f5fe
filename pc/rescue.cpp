// The drawing kept while it is being saved, written to the first place of the rescue chain by an
// exit procedure when the program ends before the save is done.
#include "pc/rescue.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "os/rescue_files.h"
#include "pc/dos_system.h"
#include "pc/runtime.h"
#include "pc/start_values.h"

namespace pc {
namespace {

// The file being saved, while its save is not done: its name and bytes.
struct Kept {
  bool held = false;
  uint64_t commits = 0;  // files put in place before it
  std::string name;
  std::vector<uint8_t> bytes;
};
Kept kept;
// The last rescue's line on standard error, and the file it wrote.
std::string note;
std::string rescued;
// The host's own place for the drawing, asked when no place of the chain takes it.
KeepElsewhere keepElsewhere = nullptr;
PC_START_VALUES(kept, note, rescued, keepElsewhere);

// The line of a rescue.
std::string NoteOf(const os::Rescued& rescue, bool keptElsewhere, const std::string& elsewhere) {
  const std::string missed = os::MissedPlaces(rescue.missed);
  if (!rescue.path.empty()) {
    std::string line = "quardovin: the drawing was kept in " + rescue.path;
    const std::string_view where = os::PlaceNote(rescue.kind);
    if (!where.empty()) line.append(", ").append(where);
    if (!missed.empty()) line += " (not in " + missed + ")";
    return line + "\n";
  }
  std::string line = "quardovin: keeping the drawing failed too (" + missed + ")";
  if (keptElsewhere)
    line += "; it is kept in " + elsewhere + ", which the next start makes a rescue file of";
  return line + "\n";
}

// The program ends while a save is not done: the drawing goes to the first place that takes it.
void RescueAtEnd() {
  Kept drawing = std::move(kept);
  kept = Kept{};
  if (!drawing.held || CommittedFiles() != drawing.commits) return;  // saved
  const os::Rescued rescue =
      os::KeepInFirstPlace(os::RescuePlaces(), drawing.name, drawing.bytes, std::time(nullptr));
  std::string elsewhere;
  const bool keptElsewhere =
      rescue.path.empty() && keepElsewhere != nullptr && keepElsewhere(drawing.bytes, elsewhere);
  rescued = rescue.path;
  note = NoteOf(rescue, keptElsewhere, elsewhere);
  std::fflush(stdout);  // after the report
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void KeepUntilSaved(std::string_view name, const uint8_t* bytes, size_t size) {
  kept.held = true;
  kept.commits = CommittedFiles();
  kept.name = name;
  kept.bytes.assign(bytes, bytes + size);
  AddExitProc(RescueAtEnd);
}

const std::string& RescueNote() {
  return note;
}

const std::string& RescuedFile() {
  return rescued;
}

void SetKeepElsewhere(KeepElsewhere keep) {
  keepElsewhere = keep;
}

}  // namespace pc
