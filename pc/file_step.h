// The DOS services' side of the file step a host reads (pc/host.h, LastFileStep): each service
// notes the step it begins.
#pragma once

#include <string_view>

#include "pc/host.h"

namespace pc {

// A step begins, on the file or folder the program named.
void BeginFileStep(FileStep step, std::string_view dosPath);

}  // namespace pc
