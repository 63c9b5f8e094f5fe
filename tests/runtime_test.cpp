// The run-time library's report, program end, heap overflow and close hook; the console; int 10h.
#include "pc/runtime.h"

#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/heap_limit.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace {

using RuntimeTest = test::MachineTest;

TEST_F(RuntimeTest, ReportHasItsExactBytesAndTheExitCodeIsTheErrorNumber) {
  for (int code : {2, 5, 100, 101, 150, 203}) {
    host.output.clear();
    EXPECT_EQ(EndCode([code] { RunError(code); }), code);
    EXPECT_EQ(test::RunTimeReport(host.output), code) << host.output;
  }
}

TEST_F(RuntimeTest, TheSameSiteGivesTheSameLocationAndOtherSitesOthers) {
  auto at = [this](int line) {
    host.output.clear();
    if (line == 1)
      EndCode([] { RunError(2); });
    else
      EndCode([] { RunError(2); });
    return host.output;
  };
  EXPECT_EQ(at(1), at(1));
  EXPECT_NE(at(1), at(2));
}

TEST_F(RuntimeTest, OnlyTheLowByteOfTheNumberIsShown) {
  EXPECT_EQ(EndCode([] { RunError(258); }), 258);
  EXPECT_EQ(host.output.substr(0, 17), "Runtime error 002");
}

TEST_F(RuntimeTest, HeapOverflowIsError203) {
  SetHeapLimit(100);
  struct Block {
    char bytes[60];
  };
  Block* first = New<Block>();
  EXPECT_NE(first, nullptr);
  // The report names the line that asked, as every other report does, not one inside New.
  std::source_location site;
  EXPECT_EQ(EndCode([&] { site = std::source_location::current(), New<Block>(); }), 203);
  char location[10];
  EXPECT_EQ(host.output,
            "Runtime error 203 at " + std::string(ErrorLocation(site, location)) + ".\r\n");
  // The same for an object made by a constructor with arguments.
  struct Pair {
    Pair(int a, int b) : sum(a + b) {}
    int sum;
    char bytes[60];
  };
  host.output.clear();
  EXPECT_EQ(EndCode([&] { site = std::source_location::current(), New<Pair>(Init(1, 2)); }), 203);
  EXPECT_EQ(host.output,
            "Runtime error 203 at " + std::string(ErrorLocation(site, location)) + ".\r\n");
  Dispose(first);
  SetHeapLimit(-1);
  Pair* pair = New<Pair>(Init(1, 2));
  EXPECT_EQ(pair->sum, 3);
  Dispose(pair);
}

// Exit procedures run on every end but a normal return, newest first.
std::string exitTrace;
TEST_F(RuntimeTest, HaltRunsTheExitProceduresAndEndsWithItsCode) {
  exitTrace.clear();
  AddExitProc([] { exitTrace += "a"; });
  AddExitProc([] { exitTrace += "b"; });
  EXPECT_EQ(EndCode([] { Halt(7); }), 7);
  EXPECT_EQ(exitTrace, "ba");
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_EQ(exitTrace, "ba");  // each runs once
  // Asked for twice, a procedure still runs once.
  exitTrace.clear();
  const ExitProc once = [] { exitTrace += "c"; };
  AddExitProc(once);
  AddExitProc(once);
  EXPECT_EQ(EndCode([] { Halt(3); }), 3);
  EXPECT_EQ(exitTrace, "c");
}

TEST_F(RuntimeTest, CloseRequestsEndAsTheRegisteredHandlerSays) {
  EXPECT_EQ(EndCode([] { RequestClose(); }), 0);
  SetCloseHandler([] { Halt(42); });
  EXPECT_EQ(EndCode([] { RequestClose(); }), 42);
  // A handler that returns still ends the program.
  SetCloseHandler([] {});
  EXPECT_EQ(EndCode([] { RequestClose(); }), 0);
}

TEST(PascalString, KeepsTheFirstCharactersUpToItsLength) {
  PString<8> name = "ABCDEFGHIJ";
  EXPECT_EQ(name.View(), "ABCDEFGH");
  name.Append('X');
  EXPECT_EQ(name.Length(), 8u);
  name = "A";
  name.Append('B');
  name.DropLast();
  name.DropLast();
  name.DropLast();
  EXPECT_TRUE(name.Empty());
  EXPECT_EQ(PString<8>(" "), PString<255>(" "));
}

class ConsoleTest : public test::MachineTest {
 protected:
  const pc::TextCell& Cell(int column, int row) {
    return pc::TheMachine().text.At(column - 1, row - 1);
  }
  std::string Row(int row, int from, int length) {
    return pc::ScriptHost::CurrentFrame(pc::TheMachine()).TextAt(from, row, length);
  }
};

// The background keeps three bits: 8..15 never reach the blink bit, whatever the text colour;
// the blink bit is the text colour's, set above 15 and kept by a change of background.
TEST_F(ConsoleTest, TheBackgroundKeepsThreeBitsAndNeverSetsTheBlinkBit) {
  const struct {
    uint8_t before, colour, after;
  } cases[] = {
      {0x07, 15, 0x77},  {0x07, 8, 0x07},  {0x07, 9, 0x17}, {0x0F, 12, 0x4F},
      {0x00, 255, 0x70}, {0x87, 15, 0xF7}, {0x87, 0, 0x87}, {0xF0, 1, 0x90},
  };
  for (const auto& c : cases) {
    TextAttr = c.before;
    TextBackground(c.colour);
    EXPECT_EQ(TextAttr, c.after) << "attribute " << int(c.before) << ", background "
                                 << int(c.colour);
  }
}

TEST_F(ConsoleTest, ColoursBlinkAndBackgroundBits) {
  TextBackground(15);
  TextColor(0);
  EXPECT_EQ(TextAttr, 0x70);
  TextColor(16);
  EXPECT_EQ(TextAttr, 0xF0);
  TextColor(0);
  EXPECT_EQ(TextAttr, 0x70);
  TextColor(14);
  TextBackground(1);
  EXPECT_EQ(TextAttr, 0x1E);
}

TEST_F(ConsoleTest, WindowsPositionClearAndWrite) {
  TextBackground(7);
  TextColor(0);
  ClrScr();
  EXPECT_EQ(Cell(80, 25), (pc::TextCell{' ', 0x70}));
  Window(1, 13, 80, 25);
  GotoXY(10, 1);
  Write("Name of the file:");
  EXPECT_EQ(Row(13, 10, 17), "Name of the file:");
  EXPECT_EQ(Cell(10, 13).attr, 0x70);
  EXPECT_EQ(WhereX(), 27);
  EXPECT_EQ(WhereY(), 1);
  TextBackground(0);
  ClrScr();  // the window only
  EXPECT_EQ(Cell(10, 13), (pc::TextCell{' ', 0x00}));
  EXPECT_EQ(Cell(10, 12), (pc::TextCell{' ', 0x70}));
  GotoXY(81, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, WritingWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  Window(70, 24, 74, 25);
  Write("abcdefgh");
  EXPECT_EQ(Row(24, 70, 5), "abcde");
  EXPECT_EQ(Row(25, 70, 5), "fgh  ");
  Write("ijk");  // fills row 25 and scrolls the window up
  EXPECT_EQ(Row(24, 70, 5), "fghij");
  EXPECT_EQ(Row(25, 70, 5), "k    ");
  EXPECT_EQ(Row(24, 69, 1), " ");  // nothing outside the window moved
}

TEST_F(ConsoleTest, KeysComeInOrderAndExtendedKeysAsTwoCodes) {
  host.Key('a').Up().Enter();
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_TRUE(KeyPressed() || KeyPressed());
  EXPECT_TRUE(KeyPressed());  // testing takes nothing
  EXPECT_EQ(ReadKey(), 13);
}

TEST_F(RuntimeTest, BiosCursorShapeBitFiveHidesTheCursor) {
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = 0x2020;
  Intr(0x10, regs);
  EXPECT_TRUE(pc::TheMachine().text.cursorHidden);
  regs.cx = 0x0607;
  Intr(0x10, regs);
  EXPECT_FALSE(pc::TheMachine().text.cursorHidden);
}

TEST_F(RuntimeTest, FarAddressesReachTheCallersMemory) {
  uint16_t block[32] = {};
  block[5] = 0xBEEF;
  const uint16_t seg = Seg(block), ofs = Ofs(block);
  EXPECT_NE(seg, 0);
  const auto* seen = static_cast<const uint16_t*>(pc::FarPointer(seg, ofs));
  EXPECT_EQ(seen, block);
  EXPECT_EQ(seen[5], 0xBEEF);
  EXPECT_EQ(pc::FarPointer(0, 0), nullptr);
  EXPECT_EQ(pc::FarPointer(999, 0), nullptr);
}

}  // namespace
