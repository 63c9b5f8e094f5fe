// The globals' start values (pc/start_values.h): every global of the program and the PC is named
// by its unit, as a start value or a constant, so that a new one cannot be left out of what a
// fresh run in the same process (a test's, a fuzz target's) puts back; and putting back restores
// what runs changed.
#include "pc/start_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/start_values_kept.h"
#include "program/carfile/car_names.h"
#include "program/carfile/catalogue.h"
#include "program/editing/picture_history.h"
#include "program/screen/cell_state.h"
#include "program/shell/program.h"

namespace {

// The text a command writes to its standard output.
std::string Output(const std::string& command) {
  std::string text;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pclose(pipe) != 0) text.clear();
  return text;
}

// The variables an archive defines, as nm names them: its data and zero-filled objects, but the
// compiler's own (type information, tables of virtual functions, guards of local statics), the
// standard library's and the start values' own records (pcStartValues..., pcConstants...). Each
// is named by its last part ("listPosition" for "(anonymous namespace)::listPosition", "files"
// for "UncommittedFiles()::files").
std::set<std::string> VariablesOf(const std::string& archive) {
  std::set<std::string> names;
  std::istringstream lines(Output("nm -C --defined-only '" + archive + "'"));
  for (std::string line; std::getline(lines, line);) {
    // "ADDRESS TYPE NAME"; archive members' headers and blank lines have no type.
    const size_t first = line.find(' ');
    if (first == std::string::npos || first + 3 > line.size() || line[first + 2] != ' ') continue;
    const char type = line[first + 1];
    std::string name = line.substr(first + 3);
    if (std::string("bBdDuV").find(type) == std::string::npos) continue;
    if (name.starts_with("std::") || name.starts_with("__") || name.starts_with("typeinfo ") ||
        name.starts_with("vtable ") || name.starts_with("VTT ") ||
        name.starts_with("construction vtable ") || name.starts_with("guard variable ") ||
        name.starts_with("DW.ref.") || name.starts_with("."))
      continue;
    if (const size_t last = name.rfind("::"); last != std::string::npos)
      name = name.substr(last + 2);
    if (name.starts_with("pcStartValues") || name.starts_with("pcConstants")) continue;
    names.insert(name);
  }
  return names;
}

TEST(StartValues, EveryGlobalOfTheProgramAndThePcIsNamedByItsUnit) {
  // The names each folder's units gave.
  std::map<std::string, std::set<std::string>> named;
  for (const pc::NamedGlobal& global : pc::NamedGlobals()) {
    const size_t slash = global.unit.find_last_of('/');
    const size_t folderStart = global.unit.find_last_of('/', slash - 1);
    named[global.unit.substr(folderStart + 1, slash - folderStart - 1)].insert(global.name);
  }
  std::istringstream libraries(QUARDOVIN_GLOBALS_LIBRARIES);
  int archives = 0;
  for (std::string entry; std::getline(libraries, entry, '|');) {
    const std::string folder = entry.substr(0, entry.find('='));
    const std::string archive = entry.substr(entry.find('=') + 1);
    SCOPED_TRACE(archive);
    const std::set<std::string> variables = VariablesOf(archive);
    ASSERT_FALSE(variables.empty()) << "nm found no variable: the check looks at nothing";
    ++archives;
    for (const std::string& variable : variables)
      EXPECT_TRUE(named[folder].count(variable))
          << "the global " << variable << " of " << folder
          << "/ is named by no PC_START_VALUES or PC_CONSTANTS of its unit";
  }
  EXPECT_EQ(archives, 7);
}

TEST(StartValues, PuttingBackRestoresWhatARunChanged) {
  currentPanel = 2, currentColour = 13, exitRequested = true;
  loadName = "CHANGED";
  FileMode = 0, DosError = 18;
  catalogueCount = 5;
  ShownPictures before{}, after{};
  after[3] = 7;
  ASSERT_TRUE(pictureHistory.Record(before, after));
  pc::RestoreStartValues();
  EXPECT_EQ(currentPanel, 0);
  EXPECT_EQ(currentColour, 0);
  EXPECT_FALSE(exitRequested);
  EXPECT_TRUE(loadName.Empty());
  EXPECT_EQ(FileMode, 2);
  EXPECT_EQ(DosError, 0);
  EXPECT_EQ(catalogueCount, 0);
  EXPECT_EQ(catalogueHead, nullptr);
  EXPECT_EQ(continueButton, nullptr);
  EXPECT_EQ(pictureHistory.UndoSteps(), 0u);
}

}  // namespace
