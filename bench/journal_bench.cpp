// What the window's journal costs: one write of the drawing (both files flushed, the folder
// flushed) with the bytes it sends to the disk, and the look on the program's thread after a
// click, with and without a change; and a car's commit with its folder's flush and without.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/script/script_host.h"
#include "hosts/window/journal.h"
#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/journal_files.h"
#include "pc/current_host.h"
#include "pc/graph.h"
#include "pc/power_on.h"
#include "pc/runtime.h"
#include "program/carfile/car_names.h"
#include "program/carfile/kept_drawing.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own beside the build (on the disk the user's home is on, here), removed at the
// end; the system's temporary folder may be memory, which a flush never reaches.
class DiskFolder {
 public:
  DiskFolder() {
    std::string pattern = (fs::current_path() / "quardovin-journal-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~DiskFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  DiskFolder(const DiskFolder&) = delete;
  DiskFolder& operator=(const DiskFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Bytes this process has sent to the storage below the file system (/proc/self/io), or -1.
int64_t DiskBytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  return -1;
}

// One write of the journal's drawing as its writer makes it: the whole file through a hidden
// one, flushed, renamed, the folder flushed.
void BM_JournalWrite(benchmark::State& state) {
  DiskFolder folder;
  const std::string path = (folder.path() / "drawing-bench-1.mat").string();
  std::vector<uint8_t> drawing(450);
  const int64_t before = DiskBytesWritten();
  int n = 0;
  for (auto _ : state) {
    drawing[static_cast<size_t>(n++ % 450)] ^= 1;
    if (os::WriteJournalFile(path, drawing) != os::WriteFailure::kNone)
      state.SkipWithError("the write failed");
  }
  const int64_t after = DiskBytesWritten();
  if (before >= 0 && after >= 0)
    state.counters["disk_bytes_per_write"] =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
  state.SetLabel(fs::path(folder.path()).parent_path().string());
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMicrosecond);

// One commit of a car file as the DOS file services make it at EXIT: the hidden file written,
// flushed, closed, renamed over the car, and its folder flushed before the journal may go;
// with the folder's flush left out (`flush` 0), what a commit cost before it was made.
void BM_CarCommit(benchmark::State& state) {
  DiskFolder folder;
  const std::string path = (folder.path() / "CAR.mat").string();
  std::vector<uint8_t> car(450);
  int n = 0;
  for (auto _ : state) {
    car[static_cast<size_t>(n++ % 450)] ^= 1;
    os::HiddenFile file;
    if (!os::CreateBeside(path, "tmp", file) || !os::WriteAll(file.fd, car)) {
      state.SkipWithError("the write failed");
      break;
    }
    if (state.range(0) != 0) {
      if (os::Commit(file) != os::CommitFailure::kNone) state.SkipWithError("the commit failed");
      continue;
    }
    const os::Fd fd = file.fd;
    if (os::Flush(fd) != 0 || os::Close(fd) != 0 || os::Rename(file.path, path) != 0)
      state.SkipWithError("the commit failed");
  }
  state.SetLabel(fs::path(folder.path()).parent_path().string());
}
BENCHMARK(BM_CarCommit)->ArgName("flush")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The editor with a car in it, as the window's journal finds it.
class EditorScene {
 public:
  EditorScene() {
    pc::PowerOn();
    InitRuntime();
    pc::SetHost(&host_);
    int16_t driver = Detect, mode = 0;
    InitGraph(driver, mode, "");
    if (GraphResult() != grOk) throw std::runtime_error("InitGraph failed");
    DrawEditorScreen();
    saveName = "BENCH";
    LetHostKeepDrawing();
  }
  ~EditorScene() {
    SetDrawingReader(nullptr);
    pc::SetHost(nullptr);
  }
  EditorScene(const EditorScene&) = delete;
  EditorScene& operator=(const EditorScene&) = delete;

 private:
  pc::ScriptHost host_;
};

// After a click that changed a cell: the look reads both grids and hands them to the writer
// (which a pause longer than the benchmark keeps from writing). What a click's poll adds.
void BM_JournalLookAfterAChange(benchmark::State& state) {
  EditorScene scene;
  DiskFolder folder;
  pc::Journal journal(
      {folder.path().string(), "drawing-bench-1", "", std::chrono::hours(24), {}, {}});
  journal.Look(pc::TheMachine());
  currentPanel = 1, currentColumn = 8, currentRow = 8;
  int n = 0;
  for (auto _ : state) {
    currentColour = static_cast<uint8_t>(1 + n++ % 2);
    PaintCell();
    journal.Look(pc::TheMachine());
  }
  state.SetLabel("with PaintCell");
}
BENCHMARK(BM_JournalLookAfterAChange)->Unit(benchmark::kMicrosecond);

// A poll with nothing new on the screen: what every other poll adds.
void BM_JournalLookUnchanged(benchmark::State& state) {
  EditorScene scene;
  DiskFolder folder;
  pc::Journal journal(
      {folder.path().string(), "drawing-bench-1", "", std::chrono::hours(24), {}, {}});
  journal.Look(pc::TheMachine());
  for (auto _ : state) journal.Look(pc::TheMachine());
}
BENCHMARK(BM_JournalLookUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
