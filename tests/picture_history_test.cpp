// The pictures' history: undo and redo of what one click changed, its bound, and a whole session
// that never asks for either, which must run exactly as the program ran before the history.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBarY = 469;

// FNV-1a, 64 bits: a digest to hold a whole session's output in a line.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void AddValue(const T& value) {
    Add(&value, sizeof value);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t FramesDigest(const std::vector<pc::Frame>& frames) {
  Digest d;
  for (const pc::Frame& frame : frames) {
    d.AddValue(frame.mode);
    for (const pc::TextCell& cell : frame.text.cells) d.AddValue(cell);
    d.Add(frame.pixels.data(), frame.pixels.size());
  }
  return d.value();
}

uint64_t CallLogDigest(const std::vector<pc::DriverCall>& log) {
  Digest d;
  for (const pc::DriverCall& call : log)
    for (const Registers* regs : {&call.in, &call.out}) {
      for (uint16_t word : {regs->ax, regs->bx, regs->cx, regs->dx, regs->es}) d.AddValue(word);
      d.AddValue(call.repeats);
    }
  return d.value();
}

// A session of every kind of click: painting both grids, palette picks, a repaint in the same
// colour, each tool, RESET, clicks on nothing, EXIT. A frame after each click.
void EveryKindOfClick(pc::ScriptHost& s) {
  s.Enter().Keys("session").Enter().Capture();
  auto paintInThree = [&s](int first) {
    for (int colour : {first, first + 5, first + 10}) {
      s.Click(20 * colour + 10, kBarY).Capture();
      s.Click(20 * colour + 30, 10 * colour + 15).Capture();
      s.Click(339 + 20 * colour - 50, 280 - 10 * colour, 2).Capture();
    }
  };
  paintInThree(4);
  s.Click(150, 50).Capture().Click(150, 50).Capture();  // a cell, then the same again
  s.Click(569, kBarY).Capture();                        // RESET
  paintInThree(2);
  s.Click(419, kBarY).Capture().Click(469, kBarY).Capture();  // mirror, copy to left
  s.Click(150, 250).Capture().Click(519, kBarY).Capture();    // a cell, copy to right
  s.Click(320, 150).Capture().Click(380, kBarY).Capture();    // between the grids, the swatch
  s.Click(620, kBarY);                                        // EXIT
}

// Recorded from the program before it had a history: the frames, the driver's call log and the
// car file of that session must stay exactly these.
TEST(PictureHistory, ASessionThatNeverUndoesRunsAsBeforeTheHistory) {
  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), EveryKindOfClick);
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), 28u);
  const auto car = test::ReadFileBytes(folder / "cars" / "SESSION.mat");
  ASSERT_EQ(car.size(), 450u);
  Digest file;
  file.Add(car.data(), car.size());
  EXPECT_EQ(FramesDigest(result.frames), 0xDA8A483B03E5B128ull);
  EXPECT_EQ(CallLogDigest(result.driverLog), 0xFEA13D63A3D9E103ull);
  EXPECT_EQ(result.driverLog.size(), 118u);
  EXPECT_EQ(file.value(), 0x8E4565BAD3984BB3ull);
}

}  // namespace
