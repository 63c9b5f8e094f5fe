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
// The last rescue's line on standard error, the file it wrote, and whether that outlives a
// restart.
std::string note;
std::string rescued;
bool lasts = false;
// The host's own place for the drawing, asked when no place of the chain takes it.
KeepElsewhere keepElsewhere = nullptr;
PC_START_VALUES(kept, note, rescued, lasts, keepElsewhere);

// The line of a rescue.
std::string NoteOf(const os::Rescued& rescue, bool keptElsewhere, const std::string& elsewhere) {
  const std::string missed = os::MissedPlaces(rescue.missed);
  if (!rescue.path.empty()) {
    std::string line = "quardovin: the drawing was kept in " + rescue.path;
    const std::string_view where = os::PlaceNote(rescue.kind);
    if (!where.empty()) line.append(", ").append(where);
    if (!missed.empty()) line += " (not in " + missed + ")";
    if (keptElsewhere)
      line += "; it is kept in " + elsewhere + " too, which the next start makes a rescue file of";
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
  rescued = rescue.path;
  lasts = !rescue.path.empty() && os::OutlivesRestart(rescue.kind);
  // A copy in memory or in the temporary folder is not all there is of it.
  std::string elsewhere;
  const bool keptElsewhere =
      !lasts && keepElsewhere != nullptr && keepElsewhere(drawing.bytes, elsewhere);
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

bool RescueLasts() {
  return lasts;
}

void SetKeepElsewhere(KeepElsewhere keep) {
  keepElsewhere = keep;
}

}  // namespace pc
