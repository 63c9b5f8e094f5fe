// A long editing session on the whole program: 100,000 seeded random presses on cells, the
// palette, the tools, RESET and the dead parts of the screen, then EXIT. The grids follow a model
// of the pictures throughout, the car file holds them at the end, and the program's memory, the
// driver's call log and the input queues stay the same size from the 10,000th press on.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of live bytes; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "pc/machine.h"
#include "pc/mouse_driver.h"
#include "tests/editor_checks.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 20240611;
constexpr int kPresses = 100000;
constexpr int kEarlyCheck = 10000;
// Presses the script holds at a time: each batch's last step writes the next batch.
constexpr int kBatch = 500;
// Live heap the run may gain between the two measurements, beyond the call log's own storage.
constexpr long long kHeapSlack = 64 * 1024;

// One press and what it does.
struct Press {
  enum Kind { kPaint, kPalette, kMirror, kCopyToLeft, kCopyToRight, kReset, kNothing } kind;
  int x, y;
  uint16_t buttons;
  int panel = 0, column = 0, row = 0, colour = 0;
};

// The presses of the session, the same sequence in the test and in the program's process.
class Session {
 public:
  Press Next() {
    Press p{};
    p.buttons = static_cast<uint16_t>(Uniform(1, 7));
    const int roll = Uniform(0, 999);
    if (roll < 700) {
      p.kind = Press::kPaint;
      p.panel = Uniform(1, 2), p.column = Uniform(1, 15), p.row = Uniform(1, 15);
      p.x = test::CellLeft(p.panel, p.column) + Uniform(1, test::kCellInside) - 1;
      p.y = test::CellTop(p.row) + Uniform(1, test::kCellInside) - 1;
    } else if (roll < 850) {
      p.kind = Press::kPalette;
      p.colour = Uniform(0, 15);
      p.x = test::PaletteColour(p.colour).x - 10 + Uniform(1, 19);
      p.y = Uniform(test::kBarTop, test::kBarBottom);
    } else if (roll < 990) {
      // The gap between the grids, the previews' band and the bar between palette and tools.
      p.kind = Press::kNothing;
      switch (Uniform(0, 2)) {
        case 0:
          p.x = Uniform(300, 339), p.y = Uniform(0, 458);
          break;
        case 1:
          p.x = Uniform(0, 639), p.y = Uniform(300, 458);
          break;
        default:
          p.x = Uniform(321, 398), p.y = Uniform(460, 478);
      }
    } else {
      static constexpr Press::Kind kTools[] = {Press::kMirror, Press::kCopyToLeft,
                                               Press::kCopyToRight, Press::kReset};
      const int tool = Uniform(0, 3);
      p.kind = kTools[tool];
      p.x = test::kMirror.x - 19 + 50 * tool + Uniform(0, 38);
      p.y = Uniform(test::kBarTop, test::kBarBottom);
    }
    return p;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::mt19937 random_{kSeed};
};

// The pictures and the colour in hand, as the presses should leave them.
struct Model {
  test::Pictures pictures;
  int colour = 0;
  void Apply(const Press& p, const test::Pictures& start) {
    switch (p.kind) {
      case Press::kPaint:
        pictures.At(p.panel, p.column, p.row) = static_cast<uint8_t>(colour);
        break;
      case Press::kPalette:
        colour = p.colour;
        break;
      case Press::kMirror:
        pictures = test::Mirrored(pictures);
        break;
      case Press::kCopyToLeft:
        pictures = test::CopiedToLeft(pictures);
        break;
      case Press::kCopyToRight:
        pictures = test::CopiedToRight(pictures);
        break;
      case Press::kReset:
        pictures = start;
        break;
      case Press::kNothing:
        break;
    }
  }
};

// The car the session starts from, with bytes above 15.
std::vector<uint8_t> StartCar() {
  std::vector<uint8_t> bytes(450);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 11 + i / 15 + 3);
  return bytes;
}

test::Pictures PicturesOf(const std::vector<uint8_t>& car) {
  test::Pictures p;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r)
        p.At(panel, c, r) = car[(panel - 1) * 225 + (c - 1) * 15 + (r - 1)] % 16;
  return p;
}

// Bytes the program's process has allocated and not freed.
long long LiveHeap() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(_WIN32)
  // The C library's heap, block by block: what is in use.
  long long used = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) used += static_cast<long long>(entry._size);
  return used;
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

// One line of "soak-memory.txt": the heap without the call log's storage, the log's entries,
// the mouse events and keys not yet read.
void RecordMemory() {
  const auto& log = pc::DriverCallLog();
  const long long logBytes = static_cast<long long>(log.capacity() * sizeof(pc::DriverCall));
  std::ofstream out("soak-memory.txt", std::ios::app);
  out << LiveHeap() - logBytes << ' ' << log.size() << ' ' << pc::TheMachine().mouseEvents.size()
      << ' ' << pc::TheMachine().keyboard.size() << '\n';
}

// Adds the next batch of presses to the script, then a step that adds the one after it.
void AddBatch(pc::ScriptHost& s, const std::shared_ptr<Session>& session, int done) {
  for (int i = done; i < std::min(done + kBatch, kPresses); ++i) {
    const Press p = session->Next();
    s.Click(p.x, p.y, p.buttons);
    if (i + 1 == kEarlyCheck) s.Move(630, 400).Capture().Call(RecordMemory);
  }
  done = std::min(done + kBatch, kPresses);
  if (done < kPresses) {
    s.Call([&s, session, done] { AddBatch(s, session, done); });
  } else {
    // Measured before the last capture, so that both measurements count one captured frame.
    s.Call(RecordMemory).Move(630, 400).Capture().Click(test::kExit.x, test::kExit.y);
  }
}

TEST(Soak, AHundredThousandPressesKeepTheGridsTheFileAndTheMemory) {
  test::TempFolder folder;
  fs::create_directory(folder / "cars");
  test::WriteFileBytes(folder / "cars" / "START.MAT", StartCar());

  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Down().Enter().Enter().Keys("soak").Enter();
    AddBatch(s, std::make_shared<Session>(), 0);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  ASSERT_EQ(result.frames.size(), 2u);

  // The same presses on the model.
  const test::Pictures start = PicturesOf(StartCar());
  Model model{start};
  Session session;
  for (int i = 0; i < kPresses; ++i) {
    model.Apply(session.Next(), start);
    if (i + 1 == kEarlyCheck) {
      EXPECT_TRUE(test::PicturesEqual(model.pictures, test::PicturesOf(result.frames[0])));
    }
  }
  EXPECT_TRUE(test::PicturesEqual(model.pictures, test::PicturesOf(result.frames[1])));
  const auto saved = test::ReadFileBytes(folder / "cars" / "SOAK.mat");
  ASSERT_EQ(saved.size(), 450u);
  EXPECT_EQ(PicturesOf(saved), model.pictures);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "START.MAT"), StartCar());

  std::ifstream in(folder / "soak-memory.txt");
  long long heap[2], logEntries[2], mouseEvents[2], keys[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(in >> heap[i] >> logEntries[i] >> mouseEvents[i] >> keys[i]) << "measurement " << i;
  RecordProperty("heap_after_10000", std::to_string(heap[0]));
  RecordProperty("heap_after_100000", std::to_string(heap[1]));
  RecordProperty("log_entries_after_10000", std::to_string(logEntries[0]));
  RecordProperty("log_entries_after_100000", std::to_string(logEntries[1]));
  EXPECT_LE(heap[1] - heap[0], kHeapSlack) << "bytes gained over 90,000 presses";
  // The call log keeps a bounded window: every press makes three calls at least, so by the end
  // it has been full and dropped its older half, and holds more than that half and no more than
  // it can.
  constexpr auto kCapacity = static_cast<long long>(pc::kDriverCallLogCapacity);
  EXPECT_LE(logEntries[0], kCapacity);
  EXPECT_GT(logEntries[1], kCapacity / 2);
  EXPECT_LE(logEntries[1], kCapacity);
  EXPECT_EQ(mouseEvents[1], mouseEvents[0]);
  EXPECT_EQ(keys[1], keys[0]);
}

}  // namespace
