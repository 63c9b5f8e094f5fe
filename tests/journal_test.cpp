// The journal: its files' names, lines and careful reads, its writes (a burst of changes one
// write, a power cut at any file call leaving the old drawing or the new one), its end, the next
// start's rescue of what a killed run left, and the whole program running as it does without it.
#include "hosts/window/journal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "os/atomic_file.h"
#include "os/file_faults.h"
#include "os/file_info.h"
#include "os/journal_files.h"
#include "os/process.h"
#include "pc/machine.h"
#include "pc/rescue.h"
#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using test::EndedProcessId;
using test::LiveProcess;

// Where a data folder keeps rescue files, and the variable that names the data folder.
#ifdef _WIN32
constexpr const char* kDataVariable = "LOCALAPPDATA";
fs::path RescueIn(const fs::path& data) {
  return data / "Quardovin" / "rescue";
}
#else
constexpr const char* kDataVariable = "XDG_DATA_HOME";
fs::path RescueIn(const fs::path& data) {
  return data / "quardovin" / "rescue";
}
#endif

// A path as the program tells it: "/" between its parts, on Windows too.
std::string Told(const fs::path& path) {
  return path.generic_string();
}

// Reads the time zone from TZ again.
void ReadTimeZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

Bytes TextBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(JournalFiles, TheFolderFollowsTheStateHomeOrTheHomeFolder) {
  struct Case {
    const char* stateHome;
    const char* home;
    std::string want;
  } cases[] = {
      {"/state", "/home/u", "/state/quardovin"},
      {"/state//", "/home/u", "/state/quardovin"},
      {nullptr, "/home/u", "/home/u/.local/state/quardovin"},
      {"", "/home/u", "/home/u/.local/state/quardovin"},
      // A relative path is no base directory: it is ignored.
      {"state", "/home/u", "/home/u/.local/state/quardovin"},
      {nullptr, "/", "/.local/state/quardovin"},
      {nullptr, nullptr, ""},
      {"state", "home", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::JournalFolder(c.stateHome, c.home), c.want)
        << (c.stateHome ? c.stateHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(JournalFiles, NamesTellTheMachineAndTheProcess) {
  EXPECT_EQ(os::JournalStem("pc1", 1234), "drawing-pc1-1234");
  struct Case {
    const char* name;
    const char* machine;
    long pid;
    std::string_view extension;
  } cases[] = {
      {"drawing-pc1-1234.mat", "pc1", 1234, os::kJournalDrawing},
      {"drawing-pc1-1234.txt", "pc1", 1234, os::kJournalLines},
      {"drawing-my-laptop.lan-7.mat", "my-laptop.lan", 7, os::kJournalDrawing},
      {"drawing-5-7.mat", "5", 7, os::kJournalDrawing},
      {"drawing-pc1-1234.bak", "", 0, {}},
      {"drawing-pc1.mat", "", 0, {}},
      {"drawing--1234.mat", "", 0, {}},
      {"drawing-pc1-0.mat", "", 0, {}},
      {"drawing-pc1-01.mat", "", 0, {}},
      {"drawing-pc1-12x.mat", "", 0, {}},
      {"drawing-p c-12.mat", "", 0, {}},
      {"drawing-pc1-99999999999999999999.mat", "", 0, {}},
      {"Drawing-pc1-12.mat", "", 0, {}},
      {".quardovin-pc1-12-1.tmp", "", 0, {}},
  };
  for (const Case& c : cases) {
    const os::JournalOwner owner = os::JournalOwnerOf(c.name);
    EXPECT_EQ(owner.pid, c.pid) << c.name;
    EXPECT_EQ(owner.machine, c.machine) << c.name;
    EXPECT_EQ(owner.extension, c.extension) << c.name;
  }
}

TEST(JournalFiles, LinesNameTheCarItsFolderAndTheStart) {
  const os::JournalLines lines{"RACER7", "/home/u/cars", 1700000000};
  const std::string text = os::FormatJournalLines(lines);
  EXPECT_TRUE(text.starts_with(
      "quardovin journal\ncar RACER7\nfolder /home/u/cars\nstarted 1700000000\n# started "))
      << text;
  const auto parsed = os::ParseJournalLines(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->car, "RACER7");
  EXPECT_EQ(parsed->folder, "/home/u/cars");
  EXPECT_EQ(parsed->started, 1700000000);
  // Texts that are no journal's lines.
  for (const char* bad : {
           "",
           "quardovin journal",  // cut short
           "car RACER7\nstarted 1\n",
           "quardovin journal\nstarted 1\n",
           "quardovin journal\ncar RACER7\n",
           "quardovin journal\ncar RACER7\nstarted 1",  // cut short
           "quardovin journal\ncar racer7\nstarted 1\n",
           "quardovin journal\ncar TOOLONGNA\nstarted 1\n",
           "quardovin journal\ncar ../X\nstarted 1\n",
           "quardovin journal\ncar \nstarted 1\n",
           "quardovin journal\ncar RACER7\nstarted soon\n",
           "quardovin journalist\ncar RACER7\nstarted 1\n",
       })
    EXPECT_FALSE(os::ParseJournalLines(bad)) << bad;
  // Comments, blank lines and keys of later versions are passed over.
  EXPECT_TRUE(os::ParseJournalLines("quardovin journal\n# a note\n\ncar A\nlater 5\nstarted 1\n"));
}

TEST(JournalFiles, ASmallFileIsReadOnlyWhenItIsAPlainFileOfTheUsers) {
  test::TempFolder folder;
  test::WriteFileBytes(folder / "plain", Bytes(10, 7));
  test::WriteFileBytes(folder / "large", Bytes(11, 7));
  test::WriteFileBytes(folder / "empty", {});
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink(folder / "plain", folder / "link");
  fs::create_symlink("/dev/zero", folder / "zero");
#endif
  fs::create_directory(folder / "folder");
  struct Case {
    const char* name;
    os::SmallFile want;
    Bytes bytes;
  } cases[] = {
      {"plain", os::SmallFile::kRead, Bytes(10, 7)}, {"empty", os::SmallFile::kRead, {}},
      {"large", os::SmallFile::kTooLarge, {}},       {"missing", os::SmallFile::kMissing, {}},
  // Never opened, so nothing waits for a writer or reads forever.
#ifndef _WIN32
      {"fifo", os::SmallFile::kNotAFile, {}},        {"link", os::SmallFile::kNotAFile, {}},
      {"zero", os::SmallFile::kNotAFile, {}},
#else
      {"CON", os::SmallFile::kNotAFile, {}},         {"nul.mat", os::SmallFile::kNotAFile, {}},
#endif
      {"folder", os::SmallFile::kNotAFile, {}},
  };
  for (const Case& c : cases) {
    Bytes bytes{1, 2, 3};
    EXPECT_EQ(os::ReadSmallFile((folder / c.name).string(), 10, bytes, os::kJournalFileRules),
              c.want)
        << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
#ifndef _WIN32
  // Another user's (the tests run as root here, which may give it away).
  if (chown((folder / "plain").c_str(), getuid() + 4242, getgid()) == 0) {
    Bytes bytes;
    EXPECT_EQ(os::ReadSmallFile((folder / "plain").string(), 10, bytes, os::kJournalFileRules),
              os::SmallFile::kNotOurs);
  }
#endif
}

TEST(JournalFiles, LeftJournalsAreThisMachinesOfProcessesThatAreGone) {
  test::TempFolder folder;
  const std::string here = os::MachineTag();
  const long dead = EndedProcessId(), otherDead = EndedProcessId();
  const LiveProcess live;
  const auto name = [](const std::string& machine, long pid, std::string_view extension) {
    return os::JournalStem(machine, pid) + std::string(extension);
  };
  for (const std::string& file :
       {name(here, dead, os::kJournalDrawing), name(here, dead, os::kJournalLines),
        name(here, otherDead, os::kJournalLines), name(here, live.pid(), os::kJournalDrawing),
        name(here + "-other", dead, os::kJournalDrawing), name(here, os::ProcessId(), ".bak"),
        std::string("notes.txt")})
    test::WriteFileBytes(folder / file, {1});
  // A journal of this very process's number was left by an earlier process of that number.
  test::WriteFileBytes(folder / name(here, os::ProcessId(), os::kJournalDrawing), {1});
  std::vector<std::string> want = {os::JournalStem(here, dead), os::JournalStem(here, otherDead),
                                   os::JournalStem(here, os::ProcessId())};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(os::LeftJournals(folder.path().string()), want);
  EXPECT_TRUE(os::LeftJournals((folder / "missing").string()).empty());
  EXPECT_TRUE(os::LeftJournals("").empty());
}

class JournalWrites : public ::testing::Test {
 protected:
  void SetUp() override { os::faults::Reset(); }
  void TearDown() override { os::faults::Reset(); }
  test::TempFolder folder;
};

// A power cut at any moment of a journal's write: the file on disk is always the drawing it held
// or the whole new one, and a write stopped by a failing call leaves no hidden file.
TEST_F(JournalWrites, APowerCutAtAnyCallLeavesTheOldDrawingOrTheNew) {
  const std::string path = (folder / "drawing-pc-1.mat").string();
  const Bytes before(450, 3), after(450, 12);
  ASSERT_EQ(os::WriteJournalFile(path, before), os::WriteFailure::kNone);
  // The calls of a write, in order: what is on the disk is flushed before it takes the name, and
  // the folder after.
  std::vector<os::Call> calls;
  for (int n = 1;; ++n) {
    os::faults::Reset();
    os::faults::FailCall(n, EIO);
    const os::WriteFailure failure = os::WriteJournalFile(path, after);
    if (!os::faults::FailedCall()) {
      EXPECT_EQ(failure, os::WriteFailure::kNone);
      break;
    }
    calls.push_back(*os::faults::FailedCall());
    EXPECT_NE(failure, os::WriteFailure::kNone);
    const Bytes held = test::ReadFileBytes(path);
    EXPECT_TRUE(held == before || held == after) << "after call " << n << " failed";
    EXPECT_EQ(Names(folder.path()).size(), 1u) << "a hidden file left at call " << n;
    ASSERT_EQ(os::WriteJournalFile(path, before), os::WriteFailure::kNone);
  }
  EXPECT_EQ(calls,
            (std::vector<os::Call>{os::Call::kOpen, os::Call::kWrite, os::Call::kFlush,
                                   os::Call::kClose, os::Call::kRename, os::Call::kFlushFolder}));
  // Stopped just before each call in turn, the process gone: the disk as it is then.
  for (size_t n = 1; n <= calls.size(); ++n) {
    os::faults::Reset();
    ASSERT_EQ(os::WriteJournalFile(path, before), os::WriteFailure::kNone);
    os::faults::Reset();
    Bytes held;
    os::faults::BeforeCall(static_cast<int>(n), [&] { held = test::ReadFileBytes(path); });
    ASSERT_EQ(os::WriteJournalFile(path, after), os::WriteFailure::kNone);
    EXPECT_TRUE(held == before || (n > 5 && held == after)) << "before call " << n;
  }
}

// The reader the tests hand the journal: the bytes of `shown`, named CAR1, as a program reads its
// screen.
std::array<uint8_t, 450> shown{};
DrawingOnScreen ReadShown() {
  return {"CAR1", shown.data(), shown.size()};
}

// The machine's plane changes: what the program drawing does, for the journal's look.
void Drawn() {
  pc::TheMachine().plane.Touch(0, 0, 0, 0);
}

class JournalTest : public JournalWrites {
 protected:
  void SetUp() override {
    JournalWrites::SetUp();
    pc::ResetMachine();
    shown.fill(0);
    SetDrawingReader(ReadShown);
  }
  void TearDown() override {
    SetDrawingReader(nullptr);
    JournalWrites::TearDown();
  }
  pc::JournalSetup Setup(std::chrono::milliseconds pause) const {
    return {Told(folder / "state" / "quardovin"), "drawing-pc-42", "/home/u/cars", pause};
  }
  fs::path Drawing() const { return folder / "state" / "quardovin" / "drawing-pc-42.mat"; }
  fs::path Lines() const { return folder / "state" / "quardovin" / "drawing-pc-42.txt"; }
  // Paints cell `i` in `colour` and lets the journal look, as after a click's present.
  static void Paint(pc::Journal& journal, size_t i, uint8_t colour) {
    shown[i] = colour;
    Drawn();
    journal.Look(pc::TheMachine());
  }
};

TEST_F(JournalTest, NothingIsWrittenUntilThePicturesChange) {
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  journal.Look(pc::TheMachine());  // the editor opens on its car
  for (int i = 0; i < 5; ++i) journal.Look(pc::TheMachine());
  Drawn();  // the swatch: drawn, but the pictures are as they were
  journal.Look(pc::TheMachine());
  SetDrawingReader(nullptr);  // outside the editor the screen changes, no drawing is looked at
  Drawn();
  journal.Look(pc::TheMachine());
  EXPECT_EQ(journal.End(false), "");
  EXPECT_EQ(journal.Writes(), 0);
  EXPECT_FALSE(fs::exists(folder / "state"));
}

TEST_F(JournalTest, ABurstOfChangesCostsOneWrite) {
  // A pause longer than the test: only the end makes the write.
  pc::Journal journal(Setup(std::chrono::hours(1)));
  journal.Look(pc::TheMachine());
  for (size_t i = 0; i < 20; ++i) Paint(journal, i, static_cast<uint8_t>(i % 16));
  EXPECT_EQ(journal.Writes(), 0);
  EXPECT_EQ(journal.End(false), Told(Drawing()));
  EXPECT_EQ(journal.Writes(), 1);
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
  const auto lines = os::ParseJournalLines(
      std::string_view(reinterpret_cast<const char*>(test::ReadFileBytes(Lines()).data()),
                       test::ReadFileBytes(Lines()).size()));
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->car, "CAR1");
  EXPECT_EQ(lines->folder, "/home/u/cars");
  EXPECT_NEAR(static_cast<double>(lines->started), static_cast<double>(std::time(nullptr)), 60);
#ifdef _WIN32
  EXPECT_TRUE(os::Look(Told(folder / "state" / "quardovin")).ownerOnly);
#else
  struct stat st;
  ASSERT_EQ(stat((folder / "state" / "quardovin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
  EXPECT_EQ(Names(folder / "state" / "quardovin"),
            (std::set<std::string>{"drawing-pc-42.mat", "drawing-pc-42.txt"}));
}

TEST_F(JournalTest, EachChangeIsWrittenAfterThePause) {
  pc::Journal journal(Setup(std::chrono::milliseconds(20)));
  journal.Look(pc::TheMachine());
  for (uint8_t colour = 1; colour <= 3; ++colour) {
    Paint(journal, 100, colour);
    const Bytes want(shown.begin(), shown.end());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test::ReadFileBytes(Drawing()) != want && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(test::ReadFileBytes(Drawing()), want) << "colour " << int(colour);
  }
  // The drawing is safe (saved): the journal goes, the drawing first.
  EXPECT_EQ(journal.End(true), "");
  EXPECT_EQ(journal.Writes(), 3);  // counted once the last one's folder flush is done
  EXPECT_TRUE(Names(folder / "state" / "quardovin").empty());
}

TEST_F(JournalTest, HoldWritesNowAndTheFilesThenStay) {
  pc::Journal journal(Setup(std::chrono::hours(1)));
  journal.Look(pc::TheMachine());
  Paint(journal, 7, 9);
  const Bytes last(450, 4);  // what the program's end hands, newer than the last look
  std::string path;
  ASSERT_TRUE(journal.Hold(last, path));
  EXPECT_EQ(path, Told(Drawing()));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), last);
  // Held once more: already there, nothing written.
  ASSERT_TRUE(journal.Hold(last, path));
  EXPECT_EQ(journal.Writes(), 1);
  EXPECT_EQ(journal.End(true), Told(Drawing()));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), last);
  EXPECT_TRUE(fs::exists(Lines()));
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenHoldsNothing) {
  test::WriteFileBytes(folder / "state", {1});  // no folder can be made there
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  journal.Look(pc::TheMachine());
  Paint(journal, 1, 1);
  std::string path;
  EXPECT_FALSE(journal.Hold(Bytes(450, 1), path));
  EXPECT_EQ(journal.End(false), "");
  pc::Journal none({"", "drawing-pc-42", "", std::chrono::milliseconds(0)});
  none.Look(pc::TheMachine());
  Paint(none, 1, 2);
  EXPECT_FALSE(none.Hold(Bytes(450, 1), path));
  EXPECT_EQ(none.End(false), "");
  EXPECT_EQ(none.Writes(), 0);
}

// A write that fails (the disk full) is not tried again and again: the drawing waits for the next
// change, or for the end, which writes it.
TEST_F(JournalTest, AFailedWriteIsMadeAtTheEnd) {
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  journal.Look(pc::TheMachine());
  const auto waitForWrites = [&journal](int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (journal.Writes() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return journal.Writes() == n;
  };
  Paint(journal, 3, 7);
  ASSERT_TRUE(waitForWrites(1));
  const Bytes first(shown.begin(), shown.end());
  os::faults::FailNextCall(os::Call::kRename, ENOSPC);
  Paint(journal, 4, 8);
  ASSERT_TRUE(waitForWrites(2));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), first);
  EXPECT_EQ(journal.End(false), Told(Drawing()));
  EXPECT_EQ(journal.Writes(), 3);
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
}

// The first write, and the next, stopped at each file call in turn by a failure or a power cut:
// what a start then finds is never taken for a drawing unless it is one of the drawings whole.
TEST_F(JournalTest, AStartFindsAWholeDrawingOrNothingWhereverAWriteStopped) {
  const Bytes first(450, 5), second(450, 11);
  const fs::path journals = folder / "state" / "quardovin";
  test::ScopedEnvironment data(kDataVariable, (folder / "data").string().c_str());
  for (const bool cut : {false, true}) {
    for (const bool isFirst : {true, false}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE((cut ? "cut before call " : "call fails: ") + std::to_string(n) +
                     (isFirst ? " of the first write" : " of the second write"));
        fs::remove_all(folder / "state");
        fs::remove_all(folder / "data");
        std::optional<Bytes> onDisk;
        {
          pc::Journal journal(Setup(std::chrono::hours(1)));
          journal.Look(pc::TheMachine());  // the editor opens
          std::string path;
          if (!isFirst) {
            ASSERT_TRUE(journal.Hold(first, path));
          }
          os::faults::Reset();
          bool stopped = false;
          if (cut)
            os::faults::BeforeCall(n, [&] {
              // What the disk holds at that moment is all a start after the cut finds.
              stopped = true;
              std::error_code error;
              fs::create_directories(folder / "cut", error);
              // File by file: the copy of a folder into one that exists fails on Windows.
              for (const auto& entry : fs::directory_iterator(journals, error))
                fs::copy_file(entry.path(), folder / "cut" / entry.path().filename(), error);
            });
          else
            os::faults::FailCall(n, EIO);
          journal.Hold(isFirst ? first : second, path);
          if (!os::faults::FailedCall() && !stopped) {
            os::faults::Reset();
            break;
          }
          os::faults::Reset();
        }
        if (cut) {
          fs::remove_all(journals);
          fs::rename(folder / "cut", journals);
        }
        // The journal's files as the stop left them, of a process that is gone.
        const std::string stem = os::JournalStem(os::MachineTag(), EndedProcessId());
        for (const std::string_view extension : {os::kJournalDrawing, os::kJournalLines})
          if (fs::exists(journals / ("drawing-pc-42" + std::string(extension))))
            fs::rename(journals / ("drawing-pc-42" + std::string(extension)),
                       journals / (stem + std::string(extension)));
        const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
        std::vector<Bytes> rescued;
        if (fs::exists(RescueIn(folder / "data")))
          for (const auto& entry : fs::directory_iterator(RescueIn(folder / "data")))
            rescued.push_back(test::ReadFileBytes(entry.path()));
        ASSERT_LE(rescued.size(), 1u);
        ASSERT_EQ(told.size(), rescued.size()) << (told.empty() ? "" : told[0]);
        if (!rescued.empty()) {
          EXPECT_TRUE(rescued[0] == first || rescued[0] == second);
          EXPECT_TRUE(isFirst ? rescued[0] == first : true);
        } else {
          EXPECT_TRUE(isFirst) << "the second write lost the first drawing";
        }
        // Nothing of the journal stays but a stale hidden file, which the start's clean-up takes.
        for (const std::string& name : Names(journals))
          EXPECT_TRUE(name.starts_with(os::kHiddenPrefix)) << name;
      }
    }
  }
}

// What a start finds in the journal folder.
class LeftJournalsTest : public JournalWrites {
 protected:
  void SetUp() override {
    JournalWrites::SetUp();
    test::SetEnvironment(kDataVariable, (folder / "data").string().c_str());
    // Stamps in UTC, so that the test knows them.
    test::SetEnvironment("TZ", "UTC0");
    ReadTimeZone();
    fs::create_directories(journals);
  }
  void TearDown() override {
    test::SetEnvironment(kDataVariable, test::DataHome().string().c_str());
    test::SetEnvironment("TZ", nullptr);
    ReadTimeZone();
    JournalWrites::TearDown();
  }
  // A journal as a run of process `pid` of machine `machine` leaves it, its drawing last written
  // at `written`.
  std::string Leave(long pid, const Bytes& drawing, const std::string& car, std::time_t written,
                    const std::string& machine = os::MachineTag()) const {
    const std::string stem = os::JournalStem(machine, pid);
    test::WriteFileBytes(journals / (stem + ".txt"),
                         TextBytes(os::FormatJournalLines({car, "/home/u/cars", written - 60})));
    const fs::path mat = journals / (stem + ".mat");
    test::WriteFileBytes(mat, drawing);
    fs::last_write_time(
        mat, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(written)));
    return stem;
  }
  fs::path Rescue() const { return RescueIn(folder / "data"); }
  const fs::path journals = folder / "state" / "quardovin";
};

TEST_F(LeftJournalsTest, ADeadProcesssJournalBecomesARescueFileNamedForItsLastWrite) {
  const Bytes drawing(450, 6);
  const long dead = EndedProcessId();
  Leave(dead, drawing, "RACER", 86400 + 3600 + 62);  // 1970-01-02 01:01:02
  const std::string rescued = Told(Rescue() / "RACER-19700102-010102.mat");
  EXPECT_EQ(pc::RescueLeftJournals(Told(journals)),
            (std::vector<std::string>{
                "quardovin: a drawing of RACER that was not saved is kept in " + rescued + "\n"}));
  EXPECT_EQ(test::ReadFileBytes(rescued), drawing);
  EXPECT_TRUE(Names(journals).empty());
  // Told once: the next start finds nothing.
  EXPECT_TRUE(pc::RescueLeftJournals(Told(journals)).empty());
}

TEST_F(LeftJournalsTest, TwoKilledRunsLeaveTwoRescueFilesALiveOnesAndAnotherMachinesStay) {
  const long first = EndedProcessId(), second = EndedProcessId();
  const LiveProcess live;
  Leave(first, Bytes(450, 1), "ONE", 1000);
  Leave(second, Bytes(450, 2), "TWO", 2000);
  const std::string running = Leave(live.pid(), Bytes(450, 3), "LIVE", 3000);
  const std::string elsewhere = Leave(first, Bytes(450, 4), "AWAY", 4000, "another-machine");
  const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(Names(Rescue()),
            (std::set<std::string>{"ONE-19700101-001640.mat", "TWO-19700101-003320.mat"}));
  EXPECT_EQ(test::ReadFileBytes(Rescue() / "ONE-19700101-001640.mat"), Bytes(450, 1));
  EXPECT_EQ(test::ReadFileBytes(Rescue() / "TWO-19700101-003320.mat"), Bytes(450, 2));
  EXPECT_EQ(Names(journals), (std::set<std::string>{running + ".mat", running + ".txt",
                                                    elsewhere + ".mat", elsewhere + ".txt"}));
  EXPECT_EQ(test::ReadFileBytes(journals / (running + ".mat")), Bytes(450, 3));
}

TEST_F(LeftJournalsTest, ADamagedJournalIsLeftAloneWithALine) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& mat, const fs::path& txt)> damage;
    std::string why;
    bool linesNamed = false;  // the line names the lines file (there is no drawing file)
  } cases[] = {
      {"short",
       [](const fs::path& mat, const fs::path&) { test::WriteFileBytes(mat, Bytes(12, 1)); },
       "12 bytes, not 450"},
      {"long",
       [](const fs::path& mat, const fs::path&) { test::WriteFileBytes(mat, Bytes(451, 1)); },
       "too large"},
      {"empty", [](const fs::path& mat, const fs::path&) { test::WriteFileBytes(mat, {}); },
       "0 bytes, not 450"},
      {"no colours",
       [](const fs::path& mat, const fs::path&) { test::WriteFileBytes(mat, Bytes(450, 16)); },
       "bytes that are no colour"},
#ifndef _WIN32
      {"a FIFO",
       [](const fs::path& mat, const fs::path&) {
         fs::remove(mat);
         mkfifo(mat.c_str(), 0600);
       },
       "not a plain file"},
      {"a link",
       [](const fs::path& mat, const fs::path&) {
         fs::remove(mat);
         fs::create_symlink("/dev/zero", mat);
       },
       "not a plain file"},
#endif
      {"a folder",
       [](const fs::path& mat, const fs::path&) {
         fs::remove(mat);
         fs::create_directory(mat);
       },
       "not a plain file"},
      {"no lines", [](const fs::path&, const fs::path& txt) { fs::remove(txt); },
       "its lines: it is missing"},
      {"lines of another kind",
       [](const fs::path&, const fs::path& txt) {
         test::WriteFileBytes(txt, TextBytes("hello\n"));
       },
       "its lines are not a journal's"},
      {"lines with no drawing, damaged",
       [](const fs::path& mat, const fs::path& txt) {
         fs::remove(mat);
         test::WriteFileBytes(txt, TextBytes("quardovin journal\ncar x\nstarted 1\n"));
       },
       "its lines are not a journal's", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals);
    fs::create_directories(journals);
    const std::string stem = Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000);
    const fs::path mat = journals / (stem + ".mat"), txt = journals / (stem + ".txt");
    c.damage(mat, txt);
    const std::set<std::string> before = Names(journals);
    EXPECT_EQ(pc::RescueLeftJournals(Told(journals)),
              (std::vector<std::string>{"quardovin: a damaged journal is left alone: " +
                                        Told(c.linesNamed ? txt : mat) + " (" + c.why + ")\n"}));
    EXPECT_EQ(Names(journals), before);
    EXPECT_TRUE(Names(Rescue()).empty());
  }
#ifndef _WIN32
  // Another user's drawing file (the tests run as root here, which may give it away).
  fs::remove_all(journals);
  fs::create_directories(journals);
  const std::string stem = Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000);
  if (chown((journals / (stem + ".mat")).c_str(), getuid() + 4242, getgid()) == 0) {
    EXPECT_EQ(pc::RescueLeftJournals(Told(journals)),
              (std::vector<std::string>{"quardovin: a damaged journal is left alone: " +
                                        (journals / (stem + ".mat")).string() +
                                        " (another user's file)\n"}));
    EXPECT_TRUE(Names(Rescue()).empty());
  }
#endif
}

TEST_F(LeftJournalsTest, LinesWithoutADrawingAreOursAndGoSilently) {
  const std::string stem = Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000);
  fs::remove(journals / (stem + ".mat"));
  EXPECT_TRUE(pc::RescueLeftJournals(Told(journals)).empty());
  EXPECT_TRUE(Names(journals).empty());
  EXPECT_TRUE(Names(Rescue()).empty());
}

TEST_F(LeftJournalsTest, AJournalNoPlaceTakesStaysAndSaysSo) {
  test::WriteFileBytes(folder / "plain", {1});
  const std::string plain = Told(folder / "plain");
  test::ScopedEnvironment data(kDataVariable, plain.c_str());
#ifdef _WIN32
  test::ScopedEnvironment tmp("TMP", plain.c_str());
#else
  test::ScopedEnvironment run("XDG_RUNTIME_DIR", plain.c_str());
  test::ScopedEnvironment tmp("TMPDIR", plain.c_str());
#endif
  test::InFolder working(folder / "state");  // the journal folder's parent
  os::faults::WatchPaths([here = fs::current_path()](os::Call call, std::string_view p) {
    if (call == os::Call::kOpen && fs::path(p).parent_path() == here)
      os::faults::FailNextCall(os::Call::kOpen, ENOSPC);
  });
  const std::string stem = Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000);
  const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].starts_with("quardovin: a drawing of CAR that was not saved stays in " +
                                  Told(journals / (stem + ".mat")) +
                                  ": keeping it elsewhere failed (" + Told(RescueIn(plain)) +
                                  ": Not a directory; "))
      << told[0];
  EXPECT_TRUE(told[0].ends_with(": No space left on device)\n")) << told[0];
  EXPECT_EQ(Names(journals), (std::set<std::string>{stem + ".mat", stem + ".txt"}));
}

TEST(JournalNotice, TheStartsLinesAsSentences) {
  EXPECT_FALSE(pc::StartNoticeText({}));
  EXPECT_EQ(
      pc::StartNoticeText({"quardovin: a drawing of A that was not saved is kept in /r/A.mat\n",
                           "quardovin: a damaged journal is left alone: /s/d.mat (too large)\n"}),
      "A drawing of A that was not saved is kept in /r/A.mat.\n\n"
      "A damaged journal is left alone: /s/d.mat (too large).");
}

// A session of every kind of change: a colour and cells, each tool, RESET, undo and redo from the
// window's keys, more cells, and EXIT.
void EveryKindOfChange(pc::ScriptHost& s) {
  s.Enter().Keys("journal").Enter();
  s.Click(4 * 20 + 10, 469).Click(30, 30).Click(50, 250).Capture();
  s.Click(12 * 20 + 10, 469).Click(400, 70).Capture();
  s.Click(419, 469).Capture();  // mirror
  s.Click(469, 469).Capture();  // copy to the left
  s.Click(519, 469).Capture();  // copy to the right
  s.Call([] { RequestEditCommand(EditCommand::kUndo); }).Capture();
  s.Call([] { RequestEditCommand(EditCommand::kRedo); }).Capture();
  s.Click(569, 469).Capture();  // RESET
  s.Click(2 * 20 + 10, 469).Click(290, 10).Click(630, 290).Move(630, 400).Capture();
}

// What the program's journal folder holds besides the rescue folder, which on Windows is in it.
std::set<std::string> JournalNames(const fs::path& journals) {
  std::set<std::string> names = Names(journals);
  names.erase("rescue");
  return names;
}

TEST(JournalOfTheProgram, ARecordedSessionRunsAsWithoutTheJournal) {
  test::TempFolder without, with;
  // What other tests of this process left there (a rescue folder) is not this run's.
  const std::set<std::string> before = JournalNames(test::JournalHome());
  const auto session = [](pc::ScriptHost& s) {
    EveryKindOfChange(s);
    s.Click(619, 469);  // EXIT
  };
  const test::ScenarioResult plain = test::RunScenario(without.path(), session);
  // With the journal the same session waits, before EXIT, for the journal to hold the drawing.
  test::ScenarioOptions options;
  options.journal = true;
  const test::ScenarioResult journaled = test::RunScenario(
      with.path(),
      [](pc::ScriptHost& s) {
        EveryKindOfChange(s);
        s.Call([] {
          if (!test::WaitForJournal(test::ShownCar(pc::ScriptHost::CurrentFrame(pc::TheMachine()))))
            test::FailScenario();
        });
        s.Click(619, 469);
      },
      options);
  ASSERT_FALSE(plain.childCrashed);
  ASSERT_FALSE(journaled.childCrashed) << "the journal never held the drawing";
  EXPECT_EQ(journaled.exitCode, 0);
  EXPECT_EQ(journaled.exitCode, plain.exitCode);
  EXPECT_EQ(journaled.output, plain.output);
  ASSERT_EQ(journaled.frames.size(), plain.frames.size());
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    EXPECT_EQ(journaled.frames[i].pixels, plain.frames[i].pixels) << "frame " << i;
    EXPECT_TRUE(journaled.frames[i].text.cells == plain.frames[i].text.cells) << "frame " << i;
  }
  EXPECT_EQ(journaled.last.pixels, plain.last.pixels);
  const auto words = [](const pc::DriverCall& call) {
    const auto of = [](const Registers& r) {
      return std::tuple(r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.ds, r.es, r.flags);
    };
    return std::tuple(of(call.in), of(call.out), call.repeats);
  };
  ASSERT_EQ(journaled.driverLog.size(), plain.driverLog.size());
  for (size_t i = 0; i < plain.driverLog.size(); ++i)
    EXPECT_TRUE(words(journaled.driverLog[i]) == words(plain.driverLog[i])) << "driver call " << i;
  const Bytes car = test::ReadFileBytes(without / "cars" / "JOURNAL.mat");
  ASSERT_EQ(car.size(), 450u);
  EXPECT_EQ(test::ReadFileBytes(with / "cars" / "JOURNAL.mat"), car);
  // Saved: the journal went.
  EXPECT_EQ(JournalNames(test::JournalHome()), before);
}

// The ends of a run with the journal: which keep it for the next start.
TEST(JournalOfTheProgram, TheEndsThatSaveTakeTheJournalAwayTheOthersKeepIt) {
  const fs::path journals = test::JournalHome();
  struct Case {
    const char* what;
    std::function<void(pc::ScriptHost&)> end;
    int code;
    bool stays;
    std::string line;  // the line's start on standard error
  } cases[] = {
      {"EXIT", [](pc::ScriptHost& s) { s.Click(619, 469); }, 0, false, ""},
      {"closing", [](pc::ScriptHost& s) { s.Close(); }, 0, false, ""},
      {"a failed save, kept in the rescue folder",
       [](pc::ScriptHost& s) {
         s.Call([] { os::faults::FailNextCall(os::Call::kFlush, ENOSPC); });
         s.Click(619, 469);
       },
       101, false, "quardovin: the drawing was kept in " + Told(test::DataHome())},
      {"a failed save kept nowhere but in the journal",
       [](pc::ScriptHost& s) {
         s.Call([] {
           // Every place of the chain fails, each on the call that makes its file.
           os::faults::WatchPaths([](os::Call call, std::string_view path) {
             if (call == os::Call::kOpen &&
                 fs::path(path).filename().string().starts_with(os::kHiddenPrefix) &&
                 fs::path(path).parent_path().lexically_normal() !=
                     test::JournalHome().lexically_normal())
               os::faults::FailNextCall(os::Call::kOpen, ENOSPC);
           });
         });
         s.Click(619, 469);
       },
       101, true, "quardovin: keeping the drawing failed too ("},
      {"an error that is no save (RESET of a car that shrank)",
       [](pc::ScriptHost& s) {
         s.Call([] { test::WriteFileBytes("cars/OLD.MAT", Bytes(100, 1)); });
         s.Click(569, 469);
       },
       100, true, "quardovin: the drawing is kept in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder;
    fs::create_directories(folder / "cars");
    test::WriteFileBytes(folder / "cars" / "OLD.MAT", Bytes(450, 1));
    test::ScenarioOptions options;
    options.journal = true;
    options.captureErrors = true;
    const test::ScenarioResult result = test::RunScenario(
        folder.path(),
        [&c](pc::ScriptHost& s) {
          // The existing car OLD, copied as NEW.
          s.Down().Enter().Enter().Keys("new").Enter();
          s.Click(4 * 20 + 10, 469).Click(30, 30).Move(630, 400).Capture();
          s.Call([] {
            if (!test::WaitForJournal(
                    test::ShownCar(pc::ScriptHost::CurrentFrame(pc::TheMachine()))))
              test::FailScenario();
          });
          c.end(s);
        },
        options);
    ASSERT_FALSE(result.childCrashed);
    EXPECT_EQ(result.exitCode, c.code) << result.output;
    EXPECT_TRUE(result.errors.starts_with(c.line)) << result.errors;
    const std::set<std::string> left = JournalNames(journals);
    if (!c.stays) {
      EXPECT_TRUE(left.empty());
      continue;
    }
    ASSERT_EQ(left.size(), 2u);
    const fs::path drawing = journals / *std::find_if(left.begin(), left.end(),
                                                      [](auto& n) { return n.ends_with(".mat"); });
    EXPECT_NE(result.errors.find(Told(drawing) + ", which the next start makes a rescue file of"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(test::ReadFileBytes(drawing), test::ShownCar(result.frames.at(0)));
    // The next start: the child is gone, its journal becomes a rescue file.
    const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with("quardovin: a drawing of NEW that was not saved is kept in " +
                                    Told(test::DataHome())))
        << told[0];
    EXPECT_TRUE(JournalNames(journals).empty());
  }
}

}  // namespace
