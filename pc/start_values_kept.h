// The tests' side of pc/start_values.h: linked only into the programs with the test seams, which
// keep every unit's globals as they were at load.
#pragma once

#include <string>
#include <vector>

namespace pc {

// Puts every global a unit named back at its value at load.
void RestoreStartValues();

// A global a unit named: its unit's source file, its name, and whether it is a constant.
struct NamedGlobal {
  std::string unit;
  std::string name;
  bool constant;
};
// Every global the units named, for the check that none is left out.
std::vector<NamedGlobal> NamedGlobals();

}  // namespace pc
