// What the run's DOS file services have put in place: the last file and how many, for a host to
// tell where a car went and for the rescue to tell a save from none.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The host path of the last file Close put in place ("cars/NAME.mat"); empty while none has been.
const std::string& LastCommittedFile();
// How many files Close has put in place.
uint64_t CommittedFiles();
// Close has put a file in place at this host path.
void NoteCommitted(const std::string& hostPath);

}  // namespace pc
