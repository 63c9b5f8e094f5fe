// Fuzz target: system names in the folder "cars" (any bytes but '/' and NUL, any length, dot-files,
// case variants) for plain files, empty files, links inside and outside the folder, dangling
// links, folders and FIFOs. The catalogue holds only 8.3 names, every car file the folder has,
// each once, a link under its own name wherever it leads; each loads from its own file; only the
// folder and the car files named in it are ever opened.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/script/script_host.h"
#include "os/file_faults.h"
#include "pc/graph.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/carfile/catalogue.h"
#include "program/screen/editor_screen.h"

namespace {

// What an input entry makes in "cars": its first byte picks one of these.
enum Kind {
  kFile,          // 450 bytes of its own
  kShortFile,     // 300 bytes
  kLinkInside,    // a link to the last plain file made, by its bare name
  kLinkOutside,   // a link to a car file beside "cars"
  kLinkToFolder,  // a link to a folder beside "cars"
  kFolder,
  kFifo,
  kDangling,
  kKinds
};
constexpr size_t kMaxEntries = 40;

// The bytes of the i-th file: 450 colours that tell which file a load read.
std::vector<uint8_t> Contents(size_t i, size_t size) {
  std::vector<uint8_t> bytes(size);
  uint64_t x = 0x9E3779B97F4A7C15ull * (i + 1);
  for (auto& b : bytes) {
    x ^= x >> 31, x *= 0xBF58476D1CE4E5B9ull, x ^= x >> 29;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A system name DOS would show as BASE.MAT, in any case; its base in capitals, or empty.
std::string CarBase(const std::string& host) {
  const auto dot = host.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8 || host.size() - dot - 1 != 3) return {};
  const std::string base = Upper(host.substr(0, dot));
  if (Upper(host.substr(dot + 1)) != "MAT" || !fuzz::IsCatalogueName(base)) return {};
  return base;
}

void MakeEntries(const uint8_t* data, size_t size) {
  std::string lastFile;
  size_t made = 0, start = 0;
  while (start < size && made < kMaxEntries) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    if (end > start) {
      const Kind kind = static_cast<Kind>(data[start] % kKinds);
      std::string name;
      for (size_t i = start + 1; i < end; ++i)
        if (data[i] != '/') name += static_cast<char>(data[i]);
      if (!name.empty() && name != "." && name != "..") {
        const std::string path = "cars/" + name;
        bool ok = false;
        switch (kind) {
          case kFile:
          case kShortFile: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd < 0) break;
            const auto bytes = Contents(made, kind == kFile ? 450 : 300);
            ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::close(fd);
            if (ok) lastFile = name;
            break;
          }
          case kLinkInside:
            ok = ::symlink(lastFile.empty() ? "NOTHERE.MAT" : lastFile.c_str(), path.c_str()) == 0;
            break;
          case kLinkOutside:
            // Relative and absolute, both leading out of the folder.
            ok = ::symlink(
                     made % 2 ? "../outside.mat" : (fuzz::PrivateFolder() + "/outside.mat").c_str(),
                     path.c_str()) == 0;
            break;
          case kLinkToFolder:
            ok = ::symlink("../outdir", path.c_str()) == 0;
            break;
          case kFolder:
            ok = ::mkdir(path.c_str(), 0777) == 0;
            break;
          case kFifo:
            ok = ::mkfifo(path.c_str(), 0666) == 0;
            break;
          case kDangling:
            ok = ::symlink("missing.mat", path.c_str()) == 0;
            break;
          case kKinds:
            break;
        }
        if (ok) ++made;
      }
    }
    start = end + 1;
  }
}

// The catalogue the folder should give: for every group of system names that DOS shows as one
// BASE.MAT, the first name in byte order, when it is a plain file or a link to one, wherever it
// leads. Base name -> system name.
std::map<std::string, std::string> ExpectedCatalogue() {
  std::map<std::string, std::string> first;  // base -> first system name of its group
  DIR* dir = ::opendir("cars");
  fuzz::Require(dir != nullptr, "the test folder can be listed");
  while (const dirent* entry = ::readdir(dir)) {
    const std::string host = entry->d_name;
    const std::string base = CarBase(host);
    if (base.empty()) continue;
    auto [it, inserted] = first.emplace(base, host);
    if (!inserted && host < it->second) it->second = host;
  }
  ::closedir(dir);
  std::map<std::string, std::string> expected;
  for (const auto& [base, host] : first) {
    const std::string path = "cars/" + host;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    expected[base] = host;
  }
  return expected;
}

void Scan() {
  ScanCatalogue();
}

std::string Joined(const std::set<std::string>& names) {
  std::string text = "{";
  for (const auto& name : names) text += (text.size() > 1 ? " " : "") + name;
  return text + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  for (const char* path : {"cars", "outdir", "outside.mat"}) fuzz::RemoveAll(path);
  fuzz::Require(::mkdir("cars", 0777) == 0 && ::mkdir("outdir", 0777) == 0, "folders are made");
  const auto outside = Contents(999, 450);
  fuzz::WriteFile("outside.mat", outside.data(), outside.size());
  fuzz::WriteFile("outdir/OUTDIR.MAT", outside.data(), outside.size());
  MakeEntries(data, size);
  const auto expected = ExpectedCatalogue();

  // The scan only lists the folder and the folder it lies in.
  fuzz::ResetProgram();
  os::faults::WatchPaths([](os::Call call, std::string_view path) {
    fuzz::Require(call == os::Call::kListFolder && (path == "." || path == "cars"),
                  "the scan lists cars and its parent and opens nothing");
  });
  pc::ScriptHost host;
  host.Run(Scan);
  fuzz::Require(host.ended && host.exitCode == 0, "the scan ends quietly");
  std::vector<std::string> names;
  for (CatalogueEntry* entry = catalogueHead; entry != nullptr; entry = entry->next)
    names.emplace_back(std::string_view(entry->name));
  fuzz::Require(static_cast<int>(names.size()) == catalogueCount, "the count is the list's");
  std::set<std::string> listed;
  for (const auto& name : names) {
    fuzz::Require(fuzz::IsCatalogueName(name), "a catalogue name is a DOS base name");
    fuzz::Require(listed.insert(name).second, "no name is listed twice");
  }
  std::set<std::string> wanted;
  for (const auto& entry : expected) wanted.insert(entry.first);
  fuzz::Require(listed == wanted, "the catalogue holds every car file of the folder, no other: " +
                                      Joined(listed) + " listed, " + Joined(wanted) + " wanted");

  for (const auto& [base, systemName] : expected) {
    fuzz::ResetProgram();
    // Loading opens the car's own system file, named inside cars (a link may lead anywhere), and
    // nothing else.
    os::faults::WatchPaths([&](os::Call call, std::string_view view) {
      const std::string path(view);
      if (call == os::Call::kListFolder) {
        fuzz::Require(path == "." || path == "cars", "loading lists only cars and its parent");
        return;
      }
      fuzz::Require(call == os::Call::kOpen && path == "cars/" + systemName,
                    "a car loads from its own file");
    });
    loadName = base;
    host.Run(fuzz::OpenEditorAndLoad);
    const auto bytes = fuzz::ReadFile("cars/" + systemName);
    if (bytes.size() < 450) {
      fuzz::Require(host.ended && host.exitCode == 100, "a short car file ends with error 100");
      continue;
    }
    fuzz::Require(host.ended && host.exitCode == 0, "a whole car file loads quietly");
    const fuzz::Car shown = fuzz::ShownCar();
    for (size_t i = 0; i < shown.size(); ++i)
      fuzz::Require(shown[i] == bytes[i] % 16, "the grids show the car's own file");
  }
  os::faults::WatchPaths(nullptr);
  return 0;
}
