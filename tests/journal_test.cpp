// The journal: its files' names, lines and careful reads, its writes (a burst of changes one
// write, a power cut at any file call leaving the old drawing or the new one), its end, the next
// start's rescue of what a killed run left, and the whole program running as it does without it.
#include "hosts/window/journal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "os/atomic_file.h"
#include "os/file_faults.h"
#include "os/file_info.h"
#include "os/home_folder.h"
#include "os/journal_files.h"
#include "os/process.h"
#include "os/process_lock.h"
#include "pc/machine.h"
#include "pc/rescue.h"
#include "pc/runtime.h"
#include "tests/patterns.h"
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
  EXPECT_EQ(os::JournalStem("pc1", 1234, 1), "drawing-pc1-1234");
  EXPECT_EQ(os::JournalStem("pc1", 1234, 3), "drawing-pc1-1234.3");
  struct Case {
    const char* name;
    const char* machine;
    long pid;
    std::string_view extension;
    int instance = 1;
  } cases[] = {
      {"drawing-pc1-1234.mat", "pc1", 1234, os::kJournalDrawing},
      {"drawing-pc1-1234.txt", "pc1", 1234, os::kJournalLines},
      {"drawing-pc1-1234.lock", "pc1", 1234, os::kJournalLock},
      {"drawing-my-laptop.lan-7.mat", "my-laptop.lan", 7, os::kJournalDrawing},
      {"drawing-5-7.mat", "5", 7, os::kJournalDrawing},
      {"drawing-pc1-1234.2.mat", "pc1", 1234, os::kJournalDrawing, 2},
      {"drawing-pc1-1234.10.lock", "pc1", 1234, os::kJournalLock, 10},
      {"drawing-pc.lan-1.1000.txt", "pc.lan", 1, os::kJournalLines, 1000},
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
      // The first instance has no number; an instance's number is written plainly.
      {"drawing-pc1-12.1.mat", "", 0, {}},
      {"drawing-pc1-12.02.mat", "", 0, {}},
      {"drawing-pc1-12.1001.mat", "", 0, {}},
      {"drawing-pc1-12..2.mat", "", 0, {}},
      {"drawing-pc1-12.x.mat", "", 0, {}},
      {"drawing-pc1-.2.mat", "", 0, {}},
  };
  for (const Case& c : cases) {
    const os::JournalOwner owner = os::JournalOwnerOf(c.name);
    EXPECT_EQ(owner.pid, c.pid) << c.name;
    EXPECT_EQ(owner.machine, c.machine) << c.name;
    EXPECT_EQ(owner.extension, c.extension) << c.name;
    EXPECT_EQ(owner.instance, c.instance) << c.name;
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

// The stems LeftJournals holds.
std::vector<std::string> StemsOf(const std::vector<os::LeftJournal>& left) {
  std::vector<std::string> stems;
  for (const os::LeftJournal& journal : left) stems.push_back(journal.Stem());
  return stems;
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
  {
    const std::vector<os::LeftJournal> left = os::LeftJournals(folder.path().string());
    EXPECT_EQ(StemsOf(left), want);
    // Held while they are being rescued: a second look meanwhile finds none of them.
    EXPECT_TRUE(os::LeftJournals(folder.path().string()).empty());
  }
  // Let go, with their files (a lock file each now): found again.
  EXPECT_EQ(StemsOf(os::LeftJournals(folder.path().string())), want);
  // The live number's journal has no lock file: it is told by its number, and none is left
  // beside it, which would make it a dead one's.
  EXPECT_FALSE(fs::exists(folder / name(here, live.pid(), os::kJournalLock)));
  EXPECT_TRUE(os::LeftJournals((folder / "missing").string()).empty());
  EXPECT_TRUE(os::LeftJournals("").empty());
}

// Liveness is told by the lock the live journal's process holds, never by its number alone: a
// number that now belongs to another process (after a reboot, a daemon), and a live process in
// another PID namespace whose number here is nobody's (or this very process's).
TEST(JournalFiles, AJournalIsLiveWhileItsLockIsHeldWhateverItsNumberSays) {
  test::TempFolder folder;
  const std::string here = os::MachineTag();
  const LiveProcess unrelated;
  const long dead = EndedProcessId();
  const struct {
    const char* what;
    long pid;
    bool held;
    bool left;
  } cases[] = {
      {"a number that now is another process's, its lock free", unrelated.pid(), false, true},
      {"a number of nobody's here, its lock held", dead, true, false},
      {"this process's number, its lock held by another instance", os::ProcessId(), true, false},
      {"a number of nobody's, its lock free", dead, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.path());
    fs::create_directories(folder.path());
    const std::string stem = os::JournalStem(here, c.pid);
    for (const std::string_view extension :
         {os::kJournalDrawing, os::kJournalLines, os::kJournalLock})
      test::WriteFileBytes(folder / (stem + std::string(extension)), {1});
    os::Fd lock = os::kNoFile;
    if (c.held) {
      // What the live instance holds: another open of the file, as another process's is.
      ASSERT_EQ(os::LockFile((folder / (stem + ".lock")).string(), false, lock),
                os::Locked::kTaken);
    }
    EXPECT_EQ(StemsOf(os::LeftJournals(folder.path().string())),
              c.left ? std::vector<std::string>{stem} : std::vector<std::string>{});
    os::Unlock(lock);
    // Once the live instance is gone its journal is found, whatever its number.
    EXPECT_EQ(StemsOf(os::LeftJournals(folder.path().string())), std::vector<std::string>{stem});
  }
}

TEST(JournalFiles, ALockIsHeldByOneOpenAtATimeAndOnlyOnAPlainFile) {
  test::TempFolder folder;
  const std::string path = (folder / "drawing-pc-1.lock").string();
  os::Fd first = os::kNoFile, second = os::kNoFile;
  EXPECT_EQ(os::LockFile(path, false, first), os::Locked::kFailed);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(first, os::kNoFile);
  ASSERT_EQ(os::LockFile(path, true, first), os::Locked::kTaken);
  EXPECT_EQ(os::LockFile(path, true, second), os::Locked::kHeld);
  EXPECT_EQ(second, os::kNoFile);
  EXPECT_TRUE(os::StillLocked(first, path));
  os::Unlock(first);
  ASSERT_EQ(os::LockFile(path, false, second), os::Locked::kTaken);
#ifndef _WIN32  // wine keeps a removed file's name while it is open (tests/README.md)
  // Its name taken away (a start that rescued the journal removed it): no longer this lock's.
  fs::remove(path);
  EXPECT_FALSE(os::StillLocked(second, path));
  test::WriteFileBytes(path, {});
  EXPECT_FALSE(os::StillLocked(second, path));
#endif
  os::Unlock(second);
  fs::create_directory(folder / "folder.lock");
  EXPECT_EQ(os::LockFile((folder / "folder.lock").string(), true, first), os::Locked::kFailed);
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder / "fifo.lock").c_str(), 0600), 0);
  EXPECT_EQ(os::LockFile((folder / "fifo.lock").string(), true, first), os::Locked::kFailed);
  fs::create_symlink(path, folder / "link.lock");
  EXPECT_EQ(os::LockFile((folder / "link.lock").string(), true, first), os::Locked::kFailed);
#endif
  EXPECT_EQ(first, os::kNoFile);
}

#ifndef _WIN32
// The lock another process holds, let go by the system when that process is killed.
TEST(JournalFiles, AKilledProcesssLockIsLetGoByTheSystem) {
  test::TempFolder folder;
  const std::string stem = os::JournalStem(os::MachineTag(), EndedProcessId());
  for (const std::string_view extension : {os::kJournalDrawing, os::kJournalLines})
    test::WriteFileBytes(folder / (stem + std::string(extension)), {1});
  const std::string lockPath = (folder / (stem + ".lock")).string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    os::Fd lock;
    const bool taken = os::LockFile(lockPath, true, lock) == os::Locked::kTaken;
    if (write(ready[1], taken ? "y" : "n", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(answer, 'y');
  EXPECT_TRUE(os::LeftJournals(folder.path().string()).empty());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(StemsOf(os::LeftJournals(folder.path().string())), std::vector<std::string>{stem});
}
#endif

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
  // The calls of a write, in order, and what the name holds when each fails: what is on the
  // disk is flushed before it takes the name, and the folder after (the new drawing is in place
  // then, not yet known to outlive a power cut: a failure all the same).
  const struct {
    os::Call call;
    os::WriteFailure failure;
    const Bytes& held;
  } steps[] = {
      {os::Call::kOpen, os::WriteFailure::kCreate, before},
      {os::Call::kWrite, os::WriteFailure::kWrite, before},
      {os::Call::kFlush, os::WriteFailure::kCommit, before},
      {os::Call::kClose, os::WriteFailure::kCommit, before},
      {os::Call::kRename, os::WriteFailure::kCommit, before},
      {os::Call::kFlushFolder, os::WriteFailure::kCommit, after},
  };
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("call " + std::to_string(++n) + " fails");
    os::faults::Reset();
    os::faults::FailCall(n, EIO);
    EXPECT_EQ(os::WriteJournalFile(path, after), step.failure);
    EXPECT_EQ(os::faults::FailedCall(), step.call);
    EXPECT_EQ(test::ReadFileBytes(path), step.held);
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"drawing-pc-1.mat"}) << "a hidden file";
    ASSERT_EQ(os::WriteJournalFile(path, before), os::WriteFailure::kNone);
  }
  os::faults::Reset();
  os::faults::FailCall(n + 1, EIO);
  EXPECT_EQ(os::WriteJournalFile(path, after), os::WriteFailure::kNone);
  EXPECT_FALSE(os::faults::FailedCall()) << "a call more than these";
  // Stopped just before each call in turn, the process gone: the disk as it is then, the old
  // drawing until the rename, the new one after it.
  n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("stopped before call " + std::to_string(++n));
    os::faults::Reset();
    ASSERT_EQ(os::WriteJournalFile(path, before), os::WriteFailure::kNone);
    os::faults::Reset();
    Bytes held;
    os::faults::BeforeCall(n, [&] { held = test::ReadFileBytes(path); });
    ASSERT_EQ(os::WriteJournalFile(path, after), os::WriteFailure::kNone);
    EXPECT_EQ(held, step.call == os::Call::kFlushFolder ? after : before);
  }
}

// The reader the tests hand the journal: the bytes of `shown`, named `shownName`, as a program
// reads its screen.
std::array<uint8_t, 450> shown{};
std::string shownName = "CAR1";
DrawingOnScreen ReadShown() {
  return {shownName, shown.data(), shown.size()};
}

// The machine's plane changes: what the program drawing does, for the journal's look.
void Drawn() {
  pc::TheMachine().plane.Touch(0, 0, 0, 0);
}

// A drawing of every colour, cell after cell, starting at `first`.
Bytes EveryColour(uint8_t first) {
  Bytes drawing(450);
  for (size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<uint8_t>((first + i) % 16);
  return drawing;
}

std::optional<os::JournalLines> LinesIn(const fs::path& path) {
  const Bytes text = test::ReadFileBytes(path);
  return os::ParseJournalLines({reinterpret_cast<const char*>(text.data()), text.size()});
}

class JournalTest : public JournalWrites {
 protected:
  void SetUp() override {
    JournalWrites::SetUp();
    pc::ResetMachine();
    shown.fill(0);
    shownName = "CAR1";
    SetDrawingReader(ReadShown);
  }
  void TearDown() override {
    SetDrawingReader(nullptr);
    JournalWrites::TearDown();
  }
  // The lines the journal tells go to `told`.
  pc::JournalSetup Setup(std::chrono::milliseconds pause) {
    return {Told(Folder()),
            "drawing-pc-42",
            "/home/u/cars",
            pause,
            [this](const std::string& line) { told.push_back(line); },
            [this] { ++noticed; }};
  }
  fs::path Folder() const { return folder / "state" / "quardovin"; }
  fs::path Drawing() const { return Folder() / "drawing-pc-42.mat"; }
  fs::path Lines() const { return Folder() / "drawing-pc-42.txt"; }
  fs::path Lock() const { return Folder() / "drawing-pc-42.lock"; }
  // Paints cell `i` in `colour` and lets the journal look, as after a click's present.
  static void Paint(pc::Journal& journal, size_t i, uint8_t colour) {
    shown[i] = colour;
    Drawn();
    journal.Look(pc::TheMachine());
  }
  // The editor opens on its car: the journal is taken.
  static void Open(pc::Journal& journal) {
    journal.Look(pc::TheMachine());
    journal.Settle();
  }
  // Waits until the journal has made `n` writes of the drawing; false when it makes more or
  // none come within 20 s.
  static bool WaitForWrites(const pc::Journal& journal, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (journal.Writes() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return journal.Writes() == n;
  }
  std::vector<std::string> told;
  std::atomic<int> noticed{0};  // wake-ups for the window's title
};

TEST_F(JournalTest, NoDrawingIsWrittenUntilThePicturesChange) {
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  Open(journal);
  // Taken at once: its lines, and its lock file held.
  EXPECT_EQ(Names(Folder()), (std::set<std::string>{"drawing-pc-42.lock", "drawing-pc-42.txt"}));
  EXPECT_TRUE(os::LeftJournals(Told(Folder())).empty());
  for (int i = 0; i < 5; ++i) journal.Look(pc::TheMachine());
  Drawn();  // the swatch: drawn, but the pictures are as they were
  journal.Look(pc::TheMachine());
  SetDrawingReader(nullptr);  // outside the editor the screen changes, no drawing is looked at
  Drawn();
  journal.Look(pc::TheMachine());
  // Nothing drawn to keep: the end takes the journal away.
  EXPECT_EQ(journal.End(false), "");
  EXPECT_EQ(journal.Writes(), 0);
  EXPECT_TRUE(Names(Folder()).empty());
  EXPECT_TRUE(told.empty());
}

TEST_F(JournalTest, ABurstOfChangesCostsOneWrite) {
  // A pause longer than the test: only the end makes the write.
  pc::Journal journal(Setup(std::chrono::hours(1)));
  Open(journal);
  for (size_t i = 0; i < 20; ++i) Paint(journal, i, static_cast<uint8_t>(i % 16));
  EXPECT_EQ(journal.Writes(), 0);
  EXPECT_EQ(journal.End(false), Told(Drawing()));
  EXPECT_EQ(journal.Writes(), 1);
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
  const auto lines = LinesIn(Lines());
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->car, "CAR1");
  EXPECT_EQ(lines->folder, "/home/u/cars");
  EXPECT_NEAR(static_cast<double>(lines->started), static_cast<double>(std::time(nullptr)), 60);
#ifdef _WIN32
  EXPECT_TRUE(os::Look(Told(Folder())).ownerOnly);
#else
  struct stat st;
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
  // The lock file stays with the journal, let go: the next start finds a dead one's.
  EXPECT_EQ(Names(Folder()), (std::set<std::string>{"drawing-pc-42.lock", "drawing-pc-42.mat",
                                                    "drawing-pc-42.txt"}));
}

// Painting on and on (a change every 50 ms for two seconds) is written a pause after each first
// change not yet written, never put off by the changes after it; and a burst costs one write.
TEST_F(JournalTest, SteadyPaintingIsWrittenAPauseAfterTheFirstChangeNotYetWritten) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  constexpr auto kPause = 200ms, kEvery = 50ms, kPainting = 2000ms;
  pc::Journal journal(Setup(std::chrono::duration_cast<std::chrono::milliseconds>(kPause)));
  Open(journal);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::duration> first;
  Clock::time_point nextPaint = start;
  uint8_t colour = 0;
  while (Clock::now() - start < kPainting) {
    if (Clock::now() >= nextPaint) {
      // The painting's own pace, as a hand clicks: not a wait for anything.
      Paint(journal, 100, static_cast<uint8_t>(1 + colour++ % 15));
      nextPaint += kEvery;
    }
    if (!first && journal.Writes() >= 1) first = Clock::now() - start;
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(first) << "nothing written in two seconds of painting";
  EXPECT_GE(*first, kPause) << "written before its pause";
  EXPECT_LT(*first, kPause + 1500ms) << "put off by the changes after it";
  const int writes = journal.Writes();
  EXPECT_GE(writes, 3);
  EXPECT_LE(writes, kPainting / kPause + 1) << "more than one write a pause";
  // Each drawing reaches the disk: the last one at the end.
  EXPECT_EQ(journal.End(false), Told(Drawing()));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
}

// The drawing is safe (saved): the journal goes, its drawing first and its lock file last, so
// that a power cut between the removes leaves nothing a start would call damaged.
TEST_F(JournalTest, ASafeDrawingsJournalGoesItsDrawingFirst) {
  test::ScopedEnvironment data(kDataVariable, (folder / "data").string().c_str());
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  Open(journal);
  Paint(journal, 100, 15);
  ASSERT_TRUE(WaitForWrites(journal, 1));
  std::vector<std::string> removed;
  os::faults::WatchPaths([&](os::Call call, std::string_view p) {
    if (call != os::Call::kRemove) return;
    removed.push_back(fs::path(p).filename().string());
    // Cut before the lines go: what the disk holds then.
    if (removed.size() == 2) fs::copy(Folder(), folder / "cut");
  });
  EXPECT_EQ(journal.End(true), "");
  os::faults::WatchPaths(nullptr);
  EXPECT_EQ(removed, (std::vector<std::string>{"drawing-pc-42.mat", "drawing-pc-42.txt",
                                               "drawing-pc-42.lock"}));
  EXPECT_TRUE(Names(Folder()).empty());
  // The start after the cut: the lone lines (and lock) of a process that is gone go silently.
  const std::string stem = os::JournalStem(os::MachineTag(), EndedProcessId());
  EXPECT_EQ(Names(folder / "cut"),
            (std::set<std::string>{"drawing-pc-42.lock", "drawing-pc-42.txt"}));
  for (const std::string_view extension : {os::kJournalLines, os::kJournalLock})
    fs::rename(folder / "cut" / ("drawing-pc-42" + std::string(extension)),
               folder / "cut" / (stem + std::string(extension)));
  EXPECT_EQ(pc::RescueLeftJournals(Told(folder / "cut")), std::vector<std::string>{});
  EXPECT_TRUE(Names(folder / "cut").empty());
  EXPECT_TRUE(Names(RescueIn(folder / "data")).empty());
}

TEST_F(JournalTest, HoldWritesNowAndTheFilesThenStay) {
  pc::Journal journal(Setup(std::chrono::hours(1)));
  Open(journal);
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

// Car names of every length, with the digit 0 among them, and drawings of every colour: the
// journal keeps each, and the next start rescues each under its name.
TEST_F(JournalTest, EveryCarNameAndEveryColourIsKeptAndRescued) {
  test::ScopedEnvironment data(kDataVariable, Told(folder / "data").c_str());
  test::ScopedEnvironment zone("TZ", "UTC0");
  ReadTimeZone();
  const char* names[] = {"A",     "0",      "B7",      "CAR",      "CAR0",
                         "CAR10", "RACER6", "RACERSI", "RACERSIX", "Z0Z0Z0Z0"};
  uint8_t first = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(folder / "state");
    fs::remove_all(folder / "data");
    shownName = name;
    const Bytes drawing = EveryColour(first++);
    {
      pc::Journal journal(Setup(std::chrono::hours(1)));
      Open(journal);
      std::copy(drawing.begin(), drawing.end(), shown.begin());
      Drawn();
      journal.Look(pc::TheMachine());
      EXPECT_EQ(journal.End(false), Told(Drawing()));
    }
    // The process that kept it is gone.
    const std::string stem = os::JournalStem(os::MachineTag(), EndedProcessId());
    for (const std::string_view extension :
         {os::kJournalDrawing, os::kJournalLines, os::kJournalLock})
      fs::rename(Folder() / ("drawing-pc-42" + std::string(extension)),
                 Folder() / (stem + std::string(extension)));
    const std::vector<std::string> lines = pc::RescueLeftJournals(Told(Folder()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("quardovin: a drawing of " + std::string(name) +
                                     " that was not saved is kept in "))
        << lines[0];
    const std::set<std::string> rescued = Names(RescueIn(folder / "data"));
    ASSERT_EQ(rescued.size(), 1u);
    EXPECT_TRUE(rescued.begin()->starts_with(std::string(name) + "-")) << *rescued.begin();
    EXPECT_EQ(test::ReadFileBytes(RescueIn(folder / "data") / *rescued.begin()), drawing);
    EXPECT_TRUE(Names(Folder()).empty());
  }
  test::SetEnvironment("TZ", nullptr);
  ReadTimeZone();
}

// The folder that cannot take the journal, each way it can be broken: one line, when the
// editor opens (or, for a moment's trouble, when a write first fails), never one a change; the
// journal made again as soon as it can be, its lines with it.
TEST_F(JournalTest, AJournalThatCannotBeKeptIsToldOnceAndMadeAgainWhenItCan) {
  const std::string folderName = Told(Folder());
  const std::string lines = Told(Lines()), drawing = Told(Drawing());
  const struct Case {
    const char* what;
    std::function<void()> make;  // before the editor opens
    std::string line;            // after "quardovin: the drawing cannot be kept while you draw: "
    bool lasting;  // the trouble stays: nothing is ever written; else a later write succeeds
    bool firstWriteFails = false;  // the trouble comes at the first drawing, not at the opening
  } cases[] = {
      {"a plain file holds a folder's name on its way",
       [this] { test::WriteFileBytes(folder / "state", {1}); }, folderName + ": Not a directory",
       true},
      {"a plain file holds the folder's name",
       [this] {
         fs::create_directories(folder / "state");
         test::WriteFileBytes(Folder(), {1});
       },
       folderName + ": Not a directory", true},
#ifndef _WIN32
      {"a dangling link holds the folder's name",
       [this] {
         fs::create_directories(folder / "state");
         fs::create_symlink(folder / "nowhere", Folder());
       },
       folderName + ": No such file or directory", true},
#endif
      {"the folder cannot be made (no permission)",
       [] { os::faults::FailNextCall(os::Call::kMakeFolder, EACCES); },
       folderName + ": Permission denied", false},
      {"a read-only file system", [] { os::faults::FailNextCall(os::Call::kOpen, EROFS); },
       lines + ": Read-only file system", false},
      {"a full disk", [] { os::faults::FailNextCall(os::Call::kWrite, ENOSPC); },
       lines + ": No space left on device", false},
      {"a full disk at the first drawing",
       [this] {
         os::faults::WatchPaths([this](os::Call call, std::string_view p) {
           if (call == os::Call::kRename && fs::path(p) == Drawing()) {
             os::faults::FailNextCall(os::Call::kRename, ENOSPC);
             os::faults::WatchPaths(nullptr);
           }
         });
       },
       drawing + ": No space left on device", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "state");
    os::faults::Reset();
    told.clear();
    noticed = 0;
    c.make();
    pc::Journal journal(Setup(std::chrono::milliseconds(0)));
    Open(journal);
    for (uint8_t colour = 1; colour <= 3; ++colour) {
      // The change's own write first, on the writer's thread, then the end's hold, which tries
      // again what that write could not keep.
      const int before = journal.Writes();
      Paint(journal, 8, colour);
      ASSERT_TRUE(WaitForWrites(journal, before + 1));
      std::string path;
      EXPECT_EQ(journal.Hold(Bytes(shown.begin(), shown.end()), path), !c.lasting);
      EXPECT_EQ(journal.Writes(),
                before + (c.lasting || (c.firstWriteFails && colour == 1) ? 2 : 1));
    }
    const std::string line = "quardovin: the drawing cannot be kept while you draw: " + c.line;
    EXPECT_EQ(told, std::vector<std::string>{line + "\n"});
    // Once for the window's title too, which is woken for it.
    EXPECT_EQ(noticed, 1);
    EXPECT_EQ(journal.TakeNotice(), line.substr(11));
    EXPECT_EQ(journal.TakeNotice(), std::nullopt);
    if (c.lasting) {
      EXPECT_EQ(journal.End(false), "");
      continue;
    }
    // Made again with its lines: the next start would find a whole journal.
    EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
    ASSERT_TRUE(LinesIn(Lines()));
    EXPECT_EQ(LinesIn(Lines())->car, "CAR1");
    EXPECT_EQ(journal.End(false), Told(Drawing()));
  }
  pc::Journal none({"", "drawing-pc-42", "", std::chrono::milliseconds(0), {}, {}});
  Open(none);
  Paint(none, 1, 2);
  std::string path;
  EXPECT_FALSE(none.Hold(Bytes(450, 1), path));
  EXPECT_EQ(none.End(false), "");
  EXPECT_EQ(none.Writes(), 0);
  EXPECT_EQ(none.TakeNotice(), std::nullopt);
}

// What goes while the editor runs comes back with the next write, without a word: the whole
// folder, the lines alone, the lock file alone.
TEST_F(JournalTest, WhatIsRemovedWhileTheEditorRunsIsWrittenAgain) {
  const struct Case {
    const char* what;
    std::function<void()> remove;
  } cases[] = {
#ifndef _WIN32  // wine keeps the name of the lock file held open, and so its folder
      {"the folder", [this] { fs::remove_all(folder / "state"); }},
      {"the lock file", [this] { fs::remove(Lock()); }},
#endif
      {"the lines", [this] { fs::remove(Lines()); }},
      {"the drawing", [this] { fs::remove(Drawing()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "state");
    shown.fill(0);
    pc::Journal journal(Setup(std::chrono::milliseconds(0)));
    Open(journal);
    Paint(journal, 20, 5);
    std::string path;
    ASSERT_TRUE(journal.Hold(Bytes(shown.begin(), shown.end()), path));
    c.remove();
    Paint(journal, 21, 6);
    ASSERT_TRUE(journal.Hold(Bytes(shown.begin(), shown.end()), path));
    EXPECT_EQ(path, Told(Drawing()));
    EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
    EXPECT_EQ(LinesIn(Lines())->car, "CAR1");
    // Held again: no start takes it for a dead one's.
    EXPECT_TRUE(fs::exists(Lock()));
    EXPECT_TRUE(os::LeftJournals(Told(Folder())).empty());
    // Taken away again with no change after it: holding the drawing (a failed save's last
    // resort) writes it again.
    c.remove();
    ASSERT_TRUE(journal.Hold(Bytes(shown.begin(), shown.end()), path));
    EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
    ASSERT_TRUE(LinesIn(Lines()));
    EXPECT_TRUE(told.empty()) << told[0];
    journal.End(true);
  }
}

// Two live runs of one number (two PID namespaces of one machine), and a journal an earlier run
// of the number left that stays: each is a journal of its own, none written over.
TEST_F(JournalTest, ANameHeldOrLeftIsNeverWrittenOver) {
  pc::Journal first(Setup(std::chrono::hours(1)));
  Open(first);
  Paint(first, 3, 3);
  std::string firstPath;
  ASSERT_TRUE(first.Hold(Bytes(450, 3), firstPath));
  pc::Journal second(Setup(std::chrono::hours(1)));
  Open(second);
  std::string secondPath;
  ASSERT_TRUE(second.Hold(Bytes(450, 4), secondPath));
  EXPECT_EQ(firstPath, Told(Drawing()));
  EXPECT_EQ(secondPath, Told(Folder() / "drawing-pc-42.2.mat"));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(450, 3));
  EXPECT_EQ(test::ReadFileBytes(secondPath), Bytes(450, 4));
  EXPECT_EQ(first.End(true), Told(Drawing()));  // held: they stay
  EXPECT_EQ(second.End(true), secondPath);
  // Both runs gone, their journals left: a third run of the number takes a name of its own.
  pc::Journal third(Setup(std::chrono::hours(1)));
  Open(third);
  std::string thirdPath;
  ASSERT_TRUE(third.Hold(Bytes(450, 5), thirdPath));
  EXPECT_EQ(thirdPath, Told(Folder() / "drawing-pc-42.3.mat"));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(450, 3));
  EXPECT_EQ(test::ReadFileBytes(secondPath), Bytes(450, 4));
  EXPECT_TRUE(told.empty());
}

// A write that fails (the disk full) is not tried again and again: the drawing waits for the next
// change, or for the end, which writes it.
TEST_F(JournalTest, AFailedWriteIsMadeAtTheEnd) {
  pc::Journal journal(Setup(std::chrono::milliseconds(0)));
  Open(journal);
  Paint(journal, 3, 7);
  ASSERT_TRUE(WaitForWrites(journal, 1));
  const Bytes first(shown.begin(), shown.end());
  os::faults::FailNextCall(os::Call::kRename, ENOSPC);
  Paint(journal, 4, 8);
  ASSERT_TRUE(WaitForWrites(journal, 2));
  EXPECT_EQ(test::ReadFileBytes(Drawing()), first);
  EXPECT_EQ(journal.End(false), Told(Drawing()));
  EXPECT_EQ(journal.Writes(), 3);
  EXPECT_EQ(test::ReadFileBytes(Drawing()), Bytes(shown.begin(), shown.end()));
  EXPECT_EQ(told,
            std::vector<std::string>{"quardovin: the drawing cannot be kept while you draw: " +
                                     Told(Drawing()) + ": No space left on device\n"});
}

// The opening, the first write and the next, stopped at each file call in turn by a failure or
// a power cut: what a start then finds is never taken for a drawing unless it is one of the
// drawings whole, and it is the newest one that took its name.
TEST_F(JournalTest, AStartFindsAWholeDrawingOrNothingWhereverAWriteStopped) {
  const Bytes first(450, 5), second(450, 11);
  const fs::path journals = Folder();
  test::ScopedEnvironment data(kDataVariable, (folder / "data").string().c_str());
  // The calls of a drawing's write; its rename is the fifth.
  constexpr int kCalls = 6, kRename = 5;
  for (const bool cut : {false, true}) {
    for (const bool isFirst : {true, false}) {
      for (int n = 1; n <= kCalls + 1; ++n) {
        SCOPED_TRACE((cut ? "cut before call " : "call fails: ") + std::to_string(n) +
                     (isFirst ? " of the first write" : " of the second write"));
        fs::remove_all(folder / "state");
        fs::remove_all(folder / "data");
        bool stopped = false;
        {
          pc::Journal journal(Setup(std::chrono::hours(1)));
          Open(journal);
          std::string path;
          if (!isFirst) {
            ASSERT_TRUE(journal.Hold(first, path));
          }
          os::faults::Reset();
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
          const bool fired = os::faults::FailedCall().has_value() || stopped;
          os::faults::Reset();
          EXPECT_EQ(fired, n <= kCalls) << "the write's calls";
          if (!fired) break;
        }
        if (cut) {
          fs::remove_all(journals);
          fs::rename(folder / "cut", journals);
        }
        // The journal's files as the stop left them, of a process that is gone.
        const std::string stem = os::JournalStem(os::MachineTag(), EndedProcessId());
        for (const std::string_view extension :
             {os::kJournalDrawing, os::kJournalLines, os::kJournalLock})
          if (fs::exists(journals / ("drawing-pc-42" + std::string(extension))))
            fs::rename(journals / ("drawing-pc-42" + std::string(extension)),
                       journals / (stem + std::string(extension)));
        const std::vector<std::string> lines = pc::RescueLeftJournals(Told(journals));
        std::vector<Bytes> rescued;
        if (fs::exists(RescueIn(folder / "data")))
          for (const auto& entry : fs::directory_iterator(RescueIn(folder / "data")))
            rescued.push_back(test::ReadFileBytes(entry.path()));
        // Before the rename the name holds what it held; from the rename on, the new drawing.
        const bool renamed = cut ? n > kRename : n >= kCalls;
        if (isFirst && !renamed) {
          EXPECT_TRUE(rescued.empty());
          EXPECT_TRUE(lines.empty()) << lines[0];
        } else {
          ASSERT_EQ(rescued.size(), 1u);
          EXPECT_EQ(rescued[0], renamed ? (isFirst ? first : second) : first);
          ASSERT_EQ(lines.size(), 1u);
        }
        // Nothing of the journal stays but a stale hidden file, which the start's clean-up takes.
        for (const std::string& name : Names(journals))
          EXPECT_TRUE(name.starts_with(os::kHiddenPrefix)) << name;
      }
    }
  }
}

// What a power cut may leave of the folders watched: a name made, renamed or removed in a folder
// reaches the disk only when that folder is flushed; until then the folder may be found as it was
// at any moment since. (A file's bytes are flushed before its rename: the atomic write's own test
// shows that.) It follows the calls through the fault seam's paths and checks, at each call, what
// a cut right before it would leave.
class PowerCuts {
 public:
  // `folders` as they are now, which is on the disk; `whole` says whether the drawing is surely
  // there, asked of `Surely`.
  PowerCuts(std::vector<fs::path> folders, std::function<bool(const PowerCuts&)> whole)
      : whole_(std::move(whole)) {
    for (fs::path& folder : folders) {
      const fs::path at = Normal(folder);
      states_[at] = {StateOf(at)};
    }
  }
  // Before each call the seam watches: where a cut before it leaves the drawing, or not.
  void Before(os::Call call, std::string_view path) {
    for (auto& [folder, states] : states_) states.push_back(StateOf(folder));
    Check(call, path);
    if (call != os::Call::kFlushFolder) return;
    const fs::path flushed = Normal(path.empty() ? "." : fs::path(path));
    for (auto& [folder, states] : states_)
      if (folder == flushed) states = {states.back()};  // all it can be found as from now on
  }
  // Whether `path` surely holds bytes `whole` takes: in every state each watched folder on its
  // way may be found in, since its last flush.
  bool Surely(const fs::path& path, const std::function<bool(const Bytes&)>& whole) const {
    const fs::path target = Normal(path);
    for (const auto& [folder, states] : states_) {
      const fs::path inside = target.lexically_relative(folder);
      if (inside.empty() || *inside.begin() == "..") continue;
      const std::string name = inside.begin()->string();
      const bool direct = std::next(inside.begin()) == inside.end();
      for (const State& state : states) {
        const auto found = state.find(name);
        if (found == state.end() || (direct && !(found->second && whole(*found->second))))
          return false;
      }
    }
    return true;
  }
  // The cuts checked, and those that would lose the drawing ("before CALL PATH").
  int checked() const { return checked_; }
  const std::vector<std::string>& lost() const { return lost_; }

 private:
  // A path absolute, without "." or a separator at its end, as the folders are kept.
  static fs::path Normal(const fs::path& path) {
    fs::path normal = fs::absolute(path).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  }
  // A folder's names, with each plain file's bytes; a folder that is not there has none.
  using State = std::map<std::string, std::optional<Bytes>>;
  static State StateOf(const fs::path& folder) {
    State state;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      state[entry.path().filename().string()] =
          entry.is_regular_file() ? std::optional(test::ReadFileBytes(entry.path())) : std::nullopt;
    return state;
  }
  void Check(os::Call call, std::string_view path) {
    ++checked_;
    if (!whole_(*this))
      lost_.push_back("before " + std::string(os::CallName(call)) + " " + std::string(path));
  }
  std::function<bool(const PowerCuts&)> whole_;
  std::map<fs::path, std::vector<State>> states_;
  int checked_ = 0;
  std::vector<std::string> lost_;
};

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
  // at `written`: with its lock file, or without one as an older version left it.
  enum class LockFile : bool { kNone, kLeft };
  std::string Leave(long pid, const Bytes& drawing, const std::string& car, std::time_t written,
                    const std::string& machine = os::MachineTag(),
                    LockFile lock = LockFile::kNone) const {
    const std::string stem = os::JournalStem(machine, pid);
    if (lock == LockFile::kLeft) test::WriteFileBytes(journals / (stem + ".lock"), {});
    test::WriteFileBytes(journals / (stem + ".txt"),
                         TextBytes(os::FormatJournalLines({car, "/home/u/cars", written - 60})));
    const fs::path mat = journals / (stem + ".mat");
    test::WriteFileBytes(mat, drawing);
    fs::last_write_time(
        mat, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(written)));
    return stem;
  }
  fs::path Rescue() const { return RescueIn(folder / "data"); }
  // A damage that is none: the open of the journal's file of that extension fails with `error`.
  static std::function<void(const fs::path&, const fs::path&)> FailingOpen(std::string extension,
                                                                           int error) {
    return [extension, error](const fs::path&, const fs::path&) {
      os::faults::WatchPaths([extension, error](os::Call call, std::string_view p) {
        if (call == os::Call::kOpen && fs::path(p).extension() == extension)
          os::faults::FailNextCall(os::Call::kOpen, error);
      });
    };
  }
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
  Leave(second, Bytes(450, 2), "TWO", 2000, os::MachineTag(), LockFile::kLeft);
  // An older version's live run, told by its number; a live run of another PID namespace, told
  // by its lock whatever its number; another machine's.
  const std::string running = Leave(live.pid(), Bytes(450, 3), "LIVE", 3000);
  const std::string elsewhere = Leave(first, Bytes(450, 4), "AWAY", 4000, "another-machine");
  const std::string hidden =
      Leave(EndedProcessId(), Bytes(450, 5), "HIDDEN", 5000, os::MachineTag(), LockFile::kLeft);
  os::Fd held;
  ASSERT_EQ(os::LockFile(Told(journals / (hidden + ".lock")), false, held), os::Locked::kTaken);
  std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
  os::Unlock(held);
  std::sort(told.begin(), told.end());  // found in the order of their numbers, which are no one's
  const std::string kept = "quardovin: a drawing of ";
  EXPECT_EQ(told,
            (std::vector<std::string>{kept + "ONE that was not saved is kept in " +
                                          Told(Rescue() / "ONE-19700101-001640.mat") + "\n",
                                      kept + "TWO that was not saved is kept in " +
                                          Told(Rescue() / "TWO-19700101-003320.mat") + "\n"}));
  EXPECT_EQ(Names(Rescue()),
            (std::set<std::string>{"ONE-19700101-001640.mat", "TWO-19700101-003320.mat"}));
  EXPECT_EQ(test::ReadFileBytes(Rescue() / "ONE-19700101-001640.mat"), Bytes(450, 1));
  EXPECT_EQ(test::ReadFileBytes(Rescue() / "TWO-19700101-003320.mat"), Bytes(450, 2));
  EXPECT_EQ(Names(journals),
            (std::set<std::string>{running + ".mat", running + ".txt", elsewhere + ".mat",
                                   elsewhere + ".txt", hidden + ".lock", hidden + ".mat",
                                   hidden + ".txt"}));
  EXPECT_EQ(test::ReadFileBytes(journals / (running + ".mat")), Bytes(450, 3));
  EXPECT_EQ(test::ReadFileBytes(journals / (hidden + ".mat")), Bytes(450, 5));
}

// Where no folder that outlives a restart takes the drawing (the rescue folder's disk full), a
// copy goes to memory or the temporary folder and the journal on disk stays, saying so; a later
// start keeps the same copy rather than another, and once there is room the rescue folder takes
// it and the journal goes, even after memory and the temporary folder were emptied.
TEST_F(LeftJournalsTest, AJournalKeptOnlyWhereARestartLosesItStaysUntilARescueFolderTakesIt) {
  const fs::path runtime = folder / "run", temporary = folder / "tmp";
  fs::create_directories(runtime);
  fs::create_directories(temporary);
#ifdef _WIN32
  // No runtime folder: the temporary folder takes it.
  test::ScopedEnvironment tmp("TMP", Told(temporary).c_str());
  const fs::path kept = fs::path(os::UsersTemporaryFolder());
  const std::string note =
      ", in the temporary folder, which the system may empty when it starts again";
#else
  test::ScopedEnvironment run("XDG_RUNTIME_DIR", Told(runtime).c_str());
  test::ScopedEnvironment tmp("TMPDIR", Told(temporary).c_str());
  const fs::path kept = runtime / "quardovin";
  const std::string note = ", in memory until you log out";
#endif
  const Bytes drawing = EveryColour(7);
  const std::string stem = Leave(EndedProcessId(), drawing, "CAR10", 1000);
  const std::string journal = Told(journals / (stem + ".mat"));
  // The rescue folder's disk is full: every file made in it fails.
  const auto fillRescueFolder = [this] {
    os::faults::WatchPaths([this](os::Call call, std::string_view p) {
      if (call == os::Call::kOpen && fs::path(p).parent_path() == Rescue())
        os::faults::FailNextCall(os::Call::kOpen, ENOSPC);
    });
  };
  const std::string line = "quardovin: a drawing of CAR10 that was not saved is kept in " +
                           Told(kept / "CAR10-19700101-001640.mat") + note + " (not in " +
                           Told(Rescue()) + ": No space left on device); its journal " + journal +
                           " stays until a rescue folder can take it\n";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    fillRescueFolder();
    EXPECT_EQ(pc::RescueLeftJournals(Told(journals)), std::vector<std::string>{line});
    os::faults::WatchPaths(nullptr);
    EXPECT_EQ(Names(kept), std::set<std::string>{"CAR10-19700101-001640.mat"});
    EXPECT_EQ(test::ReadFileBytes(kept / "CAR10-19700101-001640.mat"), drawing);
    EXPECT_EQ(test::ReadFileBytes(journal), drawing);
    EXPECT_EQ(Names(journals),
              (std::set<std::string>{stem + ".lock", stem + ".mat", stem + ".txt"}));
  }
  // A log-out and a reboot: memory and the temporary folder are empty. The journal is still on
  // the disk, and the rescue folder has room again.
  fs::remove_all(runtime);
  fs::remove_all(temporary);
  fs::create_directories(runtime);
  fs::create_directories(temporary);
  EXPECT_EQ(
      pc::RescueLeftJournals(Told(journals)),
      std::vector<std::string>{"quardovin: a drawing of CAR10 that was not saved is kept in " +
                               Told(Rescue() / "CAR10-19700101-001640.mat") + "\n"});
  EXPECT_EQ(test::ReadFileBytes(Rescue() / "CAR10-19700101-001640.mat"), drawing);
  EXPECT_TRUE(Names(journals).empty());
}

// Two starts at the same moment: the one that holds the journal rescues it, the other finds it
// held, and then gone; one rescue file, one line.
TEST_F(LeftJournalsTest, TwoStartsAtOnceRescueAJournalOnce) {
  const Bytes drawing = EveryColour(3);
  for (const LockFile lock : {LockFile::kNone, LockFile::kLeft}) {
    SCOPED_TRACE(lock == LockFile::kLeft ? "its lock file left" : "no lock file (an older run's)");
    fs::remove_all(Rescue());
    const std::string stem =
        Leave(EndedProcessId(), drawing, "RACERSIX", 1000, os::MachineTag(), lock);
    // The second start runs while the first writes the rescue file, and again between the
    // removes of the journal's files.
    std::vector<std::vector<std::string>> second;
    bool inSecond = false;
    os::faults::WatchPaths([&](os::Call call, std::string_view p) {
      const bool rescueWrite = call == os::Call::kOpen && fs::path(p).parent_path() == Rescue();
      const bool journalGoes = call == os::Call::kRemove && fs::path(p).extension() == ".txt";
      if (inSecond || (!rescueWrite && !journalGoes)) return;
      inSecond = true;
      second.push_back(pc::RescueLeftJournals(Told(journals)));
      inSecond = false;
    });
    const std::vector<std::string> first = pc::RescueLeftJournals(Told(journals));
    os::faults::WatchPaths(nullptr);
    EXPECT_EQ(first,
              std::vector<std::string>{"quardovin: a drawing of RACERSIX that was not "
                                       "saved is kept in " +
                                       Told(Rescue() / "RACERSIX-19700101-001640.mat") + "\n"});
    EXPECT_EQ(second, (std::vector<std::vector<std::string>>{{}, {}}));
    EXPECT_EQ(pc::RescueLeftJournals(Told(journals)), std::vector<std::string>{});
    EXPECT_EQ(Names(Rescue()), std::set<std::string>{"RACERSIX-19700101-001640.mat"});
    EXPECT_TRUE(Names(journals).empty());
  }
}

// The start's rescue into a rescue folder it makes, cut by a power cut before any of its calls:
// the rescue file or the journal is always whole on the disk, since the folders it made and the
// rescue file's folder are flushed before the journal goes.
TEST_F(LeftJournalsTest, APowerCutAnywhereInARescueLeavesTheRescueFileOrTheJournal) {
  const Bytes drawing = EveryColour(11);
  const std::string stem = Leave(EndedProcessId(), drawing, "CAR0", 1000);
  const fs::path rescued = Rescue() / "CAR0-19700101-001640.mat";
  const fs::path data = folder / "data";
  fs::create_directories(data);
  PowerCuts cuts(
      {data, data / RescueIn("").begin()->string(), RescueIn(data), journals},
      [&](const PowerCuts& c) {
        const auto same = [&](const Bytes& b) { return b == drawing; };
        return c.Surely(rescued, same) ||
               (c.Surely(journals / (stem + ".mat"), same) &&
                c.Surely(journals / (stem + ".txt"), [](const Bytes& b) {
                  return os::ParseJournalLines({reinterpret_cast<const char*>(b.data()), b.size()})
                      .has_value();
                }));
      });
  os::faults::WatchPaths([&cuts](os::Call call, std::string_view p) { cuts.Before(call, p); });
  EXPECT_EQ(pc::RescueLeftJournals(Told(journals)).size(), 1u);
  os::faults::WatchPaths(nullptr);
  EXPECT_TRUE(cuts.lost().empty()) << cuts.lost()[0];
  EXPECT_GE(cuts.checked(), 8);  // the folders made, the rescue file's write, the removes
  EXPECT_EQ(test::ReadFileBytes(rescued), drawing);
  EXPECT_TRUE(Names(journals).empty());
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
       "larger than 450 bytes"},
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
      // A look that fails is no missing file: a later start tries again, and nothing goes.
      {"a drawing that cannot be read (EIO)", FailingOpen(".mat", EIO), std::strerror(EIO)},
      {"a drawing that cannot be read (ELOOP)", FailingOpen(".mat", ELOOP), std::strerror(ELOOP)},
      {"lines that cannot be read", FailingOpen(".txt", EIO),
       "its lines: " + std::string(std::strerror(EIO))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals);
    fs::create_directories(journals);
    const std::string stem =
        Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000, os::MachineTag(), LockFile::kLeft);
    const fs::path mat = journals / (stem + ".mat"), txt = journals / (stem + ".txt");
    c.damage(mat, txt);
    const std::set<std::string> before = Names(journals);
    EXPECT_EQ(pc::RescueLeftJournals(Told(journals)),
              (std::vector<std::string>{"quardovin: a damaged journal is left alone: " +
                                        Told(c.linesNamed ? txt : mat) + " (" + c.why + ")\n"}));
    os::faults::WatchPaths(nullptr);
    EXPECT_EQ(Names(journals), before);
    EXPECT_TRUE(Names(Rescue()).empty());
  }
#ifndef _WIN32
  // Another user's drawing file (the tests run as root here, which may give it away).
  fs::remove_all(journals);
  fs::create_directories(journals);
  const std::string stem =
      Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000, os::MachineTag(), LockFile::kLeft);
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
  const std::string stem =
      Leave(EndedProcessId(), Bytes(450, 5), "CAR", 1000, os::MachineTag(), LockFile::kLeft);
  const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].starts_with("quardovin: a drawing of CAR that was not saved stays in " +
                                  Told(journals / (stem + ".mat")) +
                                  ": keeping it elsewhere failed (" + Told(RescueIn(plain)) +
                                  ": Not a directory; "))
      << told[0];
  EXPECT_TRUE(told[0].ends_with(": No space left on device)\n")) << told[0];
  EXPECT_EQ(Names(journals), (std::set<std::string>{stem + ".lock", stem + ".mat", stem + ".txt"}));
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
    const auto& cells = journaled.frames[i].text.cells;
    EXPECT_EQ(std::mismatch(cells.begin(), cells.end(), plain.frames[i].text.cells.begin()).first -
                  cells.begin(),
              std::ssize(cells))
        << "the first text cell that differs, frame " << i;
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
    EXPECT_EQ(words(journaled.driverLog[i]), words(plain.driverLog[i])) << "driver call " << i;
  const Bytes car = test::ReadFileBytes(without / "cars" / "JOURNAL.mat");
  ASSERT_EQ(car.size(), 450u);
  EXPECT_EQ(test::ReadFileBytes(with / "cars" / "JOURNAL.mat"), car);
  // Saved: the journal went.
  EXPECT_EQ(JournalNames(test::JournalHome()), before);
}

// The ends of a run with the journal: which keep it for the next start, and what standard error
// says of each, line for line.
TEST(JournalOfTheProgram, TheEndsThatSaveTakeTheJournalAwayTheOthersKeepIt) {
  const fs::path journals = test::JournalHome();
  const std::string rescueFolder = test::Literal(Told(test::DataRescueFolder()));
  // The journal's drawing file, whatever its process.
  const std::string journal = test::Literal(Told(journals)) + R"(/drawing-[^/]+\.mat)";
  const std::string laterRescue = ", which the next start makes a rescue file of\n";
  struct Case {
    const char* what;
    std::function<void(pc::ScriptHost&)> end;
    int code;
    bool stays;
    std::string errors;  // the pattern standard error matches, whole
  } cases[] = {
      {"EXIT", [](pc::ScriptHost& s) { s.Click(619, 469); }, 0, false, ""},
      {"closing", [](pc::ScriptHost& s) { s.Close(); }, 0, false, ""},
      {"a failed save, kept in the rescue folder",
       [](pc::ScriptHost& s) {
         s.Call([] { os::faults::FailNextCall(os::Call::kFlush, ENOSPC); });
         s.Click(619, 469);
       },
       101, false,
       "quardovin: the drawing was kept in " + rescueFolder + R"(/NEW-\d{8}-\d{6}\.mat\n)"},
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
       101, true,
       R"(quardovin: keeping the drawing failed too \([^\n]*\); it is kept in )" + journal +
           test::Literal(laterRescue)},
      {"an error that is no save (RESET of a car that shrank)",
       [](pc::ScriptHost& s) {
         s.Call([] { test::WriteFileBytes("cars/OLD.MAT", Bytes(100, 1)); });
         s.Click(569, 469);
       },
       100, true, "quardovin: the drawing is kept in " + journal + test::Literal(laterRescue)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rescue file of the case before, of the same car in the same second, would be taken as
    // this one's.
    fs::remove_all(test::DataRescueFolder());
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
    EXPECT_TRUE(test::FullMatch(result.errors, c.errors)) << result.errors;
    const std::set<std::string> left = JournalNames(journals);
    if (!c.stays) {
      EXPECT_TRUE(left.empty());
      continue;
    }
    ASSERT_EQ(left.size(), 3u);
    const fs::path drawing = journals / *std::find_if(left.begin(), left.end(),
                                                      [](auto& n) { return n.ends_with(".mat"); });
    EXPECT_NE(result.errors.find(Told(drawing) + laterRescue), std::string::npos) << result.errors;
    EXPECT_EQ(test::ReadFileBytes(drawing), test::ShownCar(result.frames.at(0)));
    // The next start: the child is gone, its journal becomes a rescue file.
    const std::vector<std::string> told = pc::RescueLeftJournals(Told(journals));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        test::FullMatch(told[0], "quardovin: a drawing of NEW that was not saved is kept in " +
                                     rescueFolder + R"(/NEW-\d{8}-\d{6}\.mat\n)"))
        << told[0];
    EXPECT_TRUE(JournalNames(journals).empty());
  }
}

// EXIT with a power cut before any of its calls, on a folder with no "cars" yet (a USB stick's):
// the car or the journal is always whole on the disk, since the car's folder (and the folder that
// holds it, once made) is flushed before the journal goes.
TEST(JournalOfTheProgram, APowerCutAnywhereInExitLeavesTheCarOrTheJournal) {
  test::TempFolder folder;
  const fs::path verdict = folder / "cuts";
  test::ScenarioOptions options;
  options.journal = true;
  options.captureErrors = true;
  const test::ScenarioResult result = test::RunScenario(
      folder.path(),
      [verdict](pc::ScriptHost& s) {
        s.Enter().Keys("usb0").Enter();
        s.Click(4 * 20 + 10, 469).Click(30, 30).Click(13 * 20 + 10, 469).Click(50, 250);
        s.Move(630, 400).Capture();
        s.Call([verdict] {
          const Bytes drawing = test::ShownCar(pc::ScriptHost::CurrentFrame(pc::TheMachine()));
          if (!test::WaitForJournal(drawing)) test::FailScenario();
          const fs::path journal = test::JournalOf(os::ProcessId());
          const fs::path lines = fs::path(journal).replace_extension(".txt");
          const fs::path here = fs::current_path();
          // Kept for the rest of the child's life, which the program's end closes.
          auto* cuts =
              new PowerCuts({here, here / "cars", journal.parent_path()}, [=](const PowerCuts& c) {
                const auto same = [&](const Bytes& b) { return b == drawing; };
                const auto named = [](const Bytes& b) {
                  const auto l =
                      os::ParseJournalLines({reinterpret_cast<const char*>(b.data()), b.size()});
                  return l && l->car == "USB0";
                };
                return c.Surely(here / "cars" / "USB0.mat", same) ||
                       (c.Surely(journal, same) && c.Surely(lines, named));
              });
          os::faults::WatchPaths([cuts, verdict](os::Call call, std::string_view p) {
            cuts->Before(call, p);
            std::ofstream(verdict) << cuts->checked() << "\n"
                                   << (cuts->lost().empty() ? "" : cuts->lost()[0]);
          });
        });
        s.Click(619, 469);  // EXIT
      },
      options);
  ASSERT_FALSE(result.childCrashed) << result.errors << result.output;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "USB0.mat"), test::ShownCar(result.frames.at(0)));
  const Bytes text = test::ReadFileBytes(verdict);
  std::istringstream report(std::string(text.begin(), text.end()));
  int checked = 0;
  std::string lost;
  report >> checked;
  std::getline(report >> std::ws, lost);
  // The folder made, the car's write, the journal's removes.
  EXPECT_GE(checked, 10);
  EXPECT_EQ(lost, "") << "a cut " << lost << " loses the drawing";
}

}  // namespace
