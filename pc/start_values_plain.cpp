// The start values in the shipped programs: nothing is kept, since a process runs the program
// once and its globals are at their start values when it is loaded.
#include "pc/start_values.h"

namespace pc {

bool KeepStartValues(std::string_view, std::string_view, std::initializer_list<StartValue>) {
  return true;
}

}  // namespace pc
