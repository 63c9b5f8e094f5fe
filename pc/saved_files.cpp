// What the run's DOS file services have put in place.
#include "pc/saved_files.h"

#include "pc/start_values.h"

namespace pc {

namespace {

// The host path of the last file Close put in place, for a host to tell where it went.
std::string lastCommitted;
// The files Close has put in place.
uint64_t committedFiles = 0;
PC_START_VALUES(lastCommitted, committedFiles);

}  // namespace

const std::string& LastCommittedFile() {
  return lastCommitted;
}

uint64_t CommittedFiles() {
  return committedFiles;
}

void NoteCommitted(const std::string& hostPath) {
  lastCommitted = hostPath;
  ++committedFiles;
}

}  // namespace pc
