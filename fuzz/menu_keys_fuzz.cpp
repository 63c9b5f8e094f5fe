// Fuzz target: any stream of key codes, plain or extended, into the main menu, over a folder with
// no cars, one car or a list that scrolls. The menu never crashes or hangs and never touches a
// file; when it returns, saveName is 1..8 capitals and digits that name no catalogue entry, and
// loadName is a single space or a catalogue entry.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "hosts/script/script_host.h"
#include "os/file_faults.h"
#include "pc/console.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "program/carfile/car_names.h"
#include "program/carfile/catalogue.h"
#include "program/shell/main_menu.h"

namespace {

// Folders to run in, picked by the input's first byte: how many car files each has.
constexpr int kCarCounts[] = {0, 1, 12, -1};  // -1: no folder "cars" at all
constexpr size_t kMaxKeys = 4000;

// True once MainMenu has returned in the current run.
bool menuReturned = false;

void MakeFolders() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::vector<uint8_t> car(450, 7);
  for (size_t i = 0; i < std::size(kCarCounts); ++i) {
    const std::string folder = "menu" + std::to_string(i);
    ::mkdir(folder.c_str(), 0777);
    if (kCarCounts[i] < 0) continue;
    ::mkdir((folder + "/cars").c_str(), 0777);
    for (int k = 1; k <= kCarCounts[i]; ++k)
      fuzz::WriteFile(folder + "/cars/CAR" + std::to_string(k) + ".MAT", car.data(), car.size());
  }
}

void RunMenu() {
  InitRuntime();
  InitConsole();
  InitGraphLibrary();
  MainMenu();
  menuReturned = true;
}

bool IsSaveName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool Catalogued(std::string_view name) {
  for (CatalogueEntry* entry = catalogueHead; entry != nullptr; entry = entry->next)
    if (std::string_view(entry->name) == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  MakeFolders();
  if (size == 0) return 0;
  const size_t folder = data[0] % std::size(kCarCounts);
  fuzz::Require(::chdir((fuzz::PrivateFolder() + "/menu" + std::to_string(folder)).c_str()) == 0,
                "the menu's folder is there");

  fuzz::ResetProgram();
  os::faults::WatchPaths([](os::Call call, std::string_view) {
    fuzz::Require(call == os::Call::kListFolder, "the menu only lists folders");
  });
  pc::ScriptHost host;
  size_t keys = 0;
  for (size_t i = 1; i < size && keys < kMaxKeys; ++i, ++keys) {
    if (data[i] == 0 && i + 1 < size)
      host.Extended(data[++i]);
    else
      host.Key(data[i]);
  }
  menuReturned = false;
  host.Run(RunMenu);

  if (menuReturned) {
    const std::string save{std::string_view(saveName)};
    const std::string load{std::string_view(loadName)};
    fuzz::Require(IsSaveName(save), "saveName is 1..8 capitals and digits");
    fuzz::Require(!Catalogued(save) && !NameInCatalogue(saveName), "saveName is a new name");
    fuzz::Require(load == " " || Catalogued(load), "loadName is a new car or a listed one");
  } else if (host.ended) {
    fuzz::Require(host.exitCode == 0 && host.output.empty(), "the menu's Exit ends quietly");
  } else {
    fuzz::Require(host.scriptExhausted, "the menu ends only by Exit, by returning or for input");
  }
  os::faults::WatchPaths(nullptr);
  fuzz::Require(::chdir(fuzz::PrivateFolder().c_str()) == 0, "back in the private folder");
  return 0;
}
