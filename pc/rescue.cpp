// The drawing kept while it is being saved, written to the rescue folder by an exit procedure
// when the program ends before the save is done.
#include "pc/rescue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "os/rescue_files.h"
#include "pc/dos_host.h"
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
// The last rescue's line on standard error.
std::string note;
PC_START_VALUES(kept, note);

// The program ends while a save is not done: the drawing goes to the rescue folder.
void RescueAtEnd() {
  Kept drawing = std::move(kept);
  kept = Kept{};
  if (!drawing.held || CommittedFiles() != drawing.commits) return;  // saved
  const std::string folder = os::RescueFolder();
  std::string path;
  if (folder.empty())
    errno = ENOENT;
  else
    path = os::WriteRescueFile(folder, drawing.name, drawing.bytes, std::time(nullptr));
  if (!path.empty())
    note = "quardovin: the drawing was kept in " + path + "\n";
  else
    note = "quardovin: keeping the drawing failed too (" +
           (folder.empty() ? std::string("no home folder") : folder) + ": " + std::strerror(errno) +
           ")\n";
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

}  // namespace pc
