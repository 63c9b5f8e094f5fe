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

// What hosts read of the rescue (its line, its file) and give it (a place of their own):
// pc/host.h.

}  // namespace pc
