// Keeping the user's drawing when saving it fails: the program hands over the file it is about
// to save; when the program then ends by a run-time error before the file is in place, its bytes
// go to the first place of the rescue chain that takes them (os/rescue_files.h) and one line on
// standard error, after the error's report, says where they went, or that keeping them failed
// too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// The bytes of the file about to be saved under `name` (a car's name), kept until the DOS file
// services next put a file in place (Close after Rewrite).
void KeepUntilSaved(std::string_view name, const uint8_t* bytes, size_t size);

// For hosts: the line the last rescue wrote on standard error; empty while none was made.
const std::string& RescueNote();
// For hosts: the file the last rescue wrote; empty while none was made or no place took it.
const std::string& RescuedFile();
// For hosts: whether that file is in a place that outlives a restart and a log-out (not in
// memory, nor in the temporary folder).
bool RescueLasts();

// For hosts that keep the drawing in a place of their own meanwhile (the window's journal):
// when no place of the chain that outlives a restart takes the drawing, `keep` is asked to hold
// these bytes, and answers true with where they are. Null: nothing of the kind.
using KeepElsewhere = bool (*)(std::span<const uint8_t> bytes, std::string& where);
void SetKeepElsewhere(KeepElsewhere keep);

}  // namespace pc
