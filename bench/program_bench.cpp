// What each user action costs the program itself: drawing the editor, painting a cell, loading
// and saving a car, the tools, one click through the dispatch, and a long scripted session.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "hosts/script/script_host.h"
#include "pc/console.h"
#include "pc/current_host.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/mouse_driver.h"
#include "pc/power_on.h"
#include "pc/runtime.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/editing/edit_loop.h"
#include "program/editing/picture_history.h"
#include "program/editing/picture_tools.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_layout.h"
#include "program/screen/editor_screen.h"
#include "program/shell/program.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder that is the current directory while the object lives.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "quardovin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
  }
  ~ScratchFolder() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  fs::path previous_;
  fs::path path_;
};

// The machine as a unit test leaves it: fresh, graphics open, the editor screen drawn, a new car
// named BENCH in an empty folder of its own.
class EditorScene {
 public:
  EditorScene() {
    pc::PowerOn();
    pc::SetHost(&host_);
    int16_t driver = Detect, mode = 0;
    InitGraph(driver, mode, "");
    if (GraphResult() != grOk) throw std::runtime_error("InitGraph failed");
    FileMode = 2;
    DrawEditorScreen();
    loadName = " ";
    saveName = "BENCH";
  }
  ~EditorScene() { pc::SetHost(nullptr); }
  EditorScene(const EditorScene&) = delete;
  EditorScene& operator=(const EditorScene&) = delete;

  // Writes cars\NAME.mat with colours that differ from cell to cell, for loadName to name.
  static void WriteCar(const std::string& name) {
    fs::create_directory("cars");
    std::ofstream out("cars/" + name + ".mat", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 450; ++i) out.put(static_cast<char>((i * 7 + i / 15) % 16));
  }

 private:
  ScratchFolder folder_;
  pc::ScriptHost host_;
};

// The centre of a grid cell on the screen: panel 1 left, 2 right.
int16_t CellX(int panel, int column) {
  const int16_t left = panel == 1 ? layout::kLeftGridX : layout::kRightGridX;
  return static_cast<int16_t>(left + layout::kCellPitch * (column - 1) + layout::kCentreBack);
}
int16_t CellY(int row) {
  return static_cast<int16_t>(layout::kGridTopY + layout::kCellPitch * (row - 1) +
                              layout::kCentreBack);
}
constexpr int16_t kBarMiddleY = (layout::kBarTop + layout::kBarBottom) / 2;

void BM_DrawEditorScreen(benchmark::State& state) {
  EditorScene scene;
  for (auto _ : state) {
    DrawEditorScreen();
    benchmark::DoNotOptimize(pc::TheMachine().plane.pixels.data());
  }
}
BENCHMARK(BM_DrawEditorScreen)->Unit(benchmark::kMicrosecond);

// One cell and its preview pixel, walking both grids so that every cell and colour comes up.
void BM_PaintCell(benchmark::State& state) {
  EditorScene scene;
  int n = 0;
  for (auto _ : state) {
    currentPanel = static_cast<uint8_t>(1 + n % 2);
    currentColumn = static_cast<uint8_t>(1 + n / 2 % 15);
    currentRow = static_cast<uint8_t>(1 + n / 30 % 15);
    currentColour = static_cast<uint8_t>(n % 16);
    PaintCell();
    ++n;
  }
}
BENCHMARK(BM_PaintCell)->Unit(benchmark::kMicrosecond);

// Both pictures onto the screen: from a car file (a modified car) or from the defaults (a new
// car, or a car whose file is gone). The start and every RESET do this.
void BM_LoadPictures(benchmark::State& state) {
  EditorScene scene;
  const bool fromFile = state.range(0) == 1;
  if (fromFile) {
    EditorScene::WriteCar("OLDCAR");
    loadName = "OLDCAR";
  }
  for (auto _ : state) LoadPictures();
  state.SetLabel(fromFile ? "car file" : "defaults");
}
BENCHMARK(BM_LoadPictures)->ArgName("from_file")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Both grids read back from the screen and written to cars\BENCH.mat (made at the first save).
void BM_SavePictures(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  for (auto _ : state) SavePictures();
}
BENCHMARK(BM_SavePictures)->Unit(benchmark::kMicrosecond);

void BM_Tool(benchmark::State& state, void (*tool)()) {
  EditorScene scene;
  LoadPictures();
  for (auto _ : state) tool();
}
BENCHMARK_CAPTURE(BM_Tool, CopyToRightPicture, CopyToRightPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tool, CopyToLeftPicture, CopyToLeftPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tool, MirrorHalves, MirrorHalves)->Unit(benchmark::kMicrosecond);

// One click through the dispatch, the pointer hidden as the editing loop leaves it.
void BM_HandleClickCell(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  int n = 0;
  for (auto _ : state) {
    const int panel = 1 + n % 2, column = 1 + n / 2 % 15, row = 1 + n / 30 % 15;
    currentColour = static_cast<uint8_t>(n % 16);
    HandleClick(CellX(panel, column), CellY(row));
    ++n;
  }
}
BENCHMARK(BM_HandleClickCell)->Unit(benchmark::kMicrosecond);

void BM_HandleClickPalette(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  int n = 0;
  for (auto _ : state) {
    HandleClick(static_cast<int16_t>(layout::kCellPitch * (n % 16) + layout::kCentreBack),
                kBarMiddleY);
    ++n;
  }
}
BENCHMARK(BM_HandleClickPalette)->Unit(benchmark::kMicrosecond);

void BM_HandleClickReset(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  const int16_t resetX = (layout::kResetLeft + layout::kResetRight) / 2;
  for (auto _ : state) HandleClick(resetX, kBarMiddleY);
}
BENCHMARK(BM_HandleClickReset)->Unit(benchmark::kMicrosecond);

// A click on a cell as the editing loop takes it: the pictures read before and after, and the
// change recorded as one step of the history (full after the first thousand).
void BM_RecordedClickCell(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  StartPictureHistory();
  int n = 0;
  for (auto _ : state) {
    const int panel = 1 + n % 2, column = 1 + n / 2 % 15, row = 1 + n / 30 % 15;
    currentColour = static_cast<uint8_t>(n % 16);
    const ShownPictures before = ReadShownPictures();
    HandleClick(CellX(panel, column), CellY(row));
    pictureHistory.Record(before, ReadShownPictures());
    ++n;
  }
  StopPictureHistory();
}
BENCHMARK(BM_RecordedClickCell)->Unit(benchmark::kMicrosecond);

// Undo and redo of a whole picture's step (copy to the right): 225 cells repainted each way.
void BM_UndoRedoCopy(benchmark::State& state) {
  EditorScene scene;
  LoadPictures();
  StartPictureHistory();
  currentColour = 9;
  HandleClick(CellX(1, 1), CellY(1));
  const ShownPictures before = ReadShownPictures();
  CopyToRightPicture();
  pictureHistory.Record(before, ReadShownPictures());
  for (auto _ : state) {
    UndoPictureStep();
    RedoPictureStep();
  }
  StopPictureHistory();
}
BENCHMARK(BM_UndoRedoCopy)->Unit(benchmark::kMicrosecond);

// The whole program on the script host: the menu names a new car, then 10,000 clicks (a colour
// pick and a cell in turn, over both grids and all 16 colours), then EXIT saves the car.
void BM_ScriptedSession(benchmark::State& state) {
  constexpr int kClicks = 10000;
  ScratchFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all("cars", ignored);
    pc::ScriptHost host;
    host.Enter().Keys("bench").Enter();
    for (int n = 0; n < kClicks / 2; ++n) {
      host.Click(layout::kCellPitch * (n % 16) + layout::kCentreBack, kBarMiddleY);
      const int panel = 1 + n % 2, column = 1 + n / 2 % 15, row = 1 + n / 30 % 15;
      host.Click(CellX(panel, column), CellY(row));
    }
    host.Click((layout::kExitLeft + layout::kExitRight) / 2, kBarMiddleY);
    state.ResumeTiming();
    host.Run(ProgramMain);
    state.PauseTiming();
    if (!host.ended || host.exitCode != 0 || !fs::exists("cars/BENCH.mat")) {
      state.SkipWithError("the scripted session did not end by saving its car");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClicks);
}
BENCHMARK(BM_ScriptedSession)->Unit(benchmark::kMillisecond);

}  // namespace
