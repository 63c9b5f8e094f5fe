// Shared test fixtures: a fresh machine for unit tests, temporary folders, and whole-program
// scenarios run in a child process so the program's globals never leak between them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/script/script_host.h"
#include "pc/mouse_driver.h"

namespace test {

// A fresh machine and fresh platform libraries, every global of the program and the PC as at
// load, with a script host whose script the test fills.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the 640 x 480 graphics mode as the program's start does.
  void OpenGraphics();
  // Runs code that must end the program; returns the exit code (-1 if it did not end).
  int EndCode(const std::function<void()>& code);

  pc::ScriptHost host;
};

// A temporary folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32  // Linux's flag; Windows has none
// Makes a folder append-only (chattr +a): names can be added to it, none removed or renamed.
// Needs root (CAP_LINUX_IMMUTABLE) and a file system with the flag; false with errno set where it
// cannot be. A TempFolder clears the flag again before it removes what it holds.
bool MakeAppendOnly(const std::filesystem::path& folder);
#endif

// Makes the current directory a folder for the lifetime of the object.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();

 private:
  std::filesystem::path previous_;
};

// Sets an environment variable for the lifetime of the object; null unsets it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A process of this machine that runs until the object goes: a child that waits (on Windows the
// test program itself, started suspended).
class LiveProcess {
 public:
  LiveProcess();
  ~LiveProcess();
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  long pid() const { return pid_; }

 private:
  long pid_ = 0;
  void* handle_ = nullptr;  // Windows' handle of it
};

// The number of a process that ran and has ended (and been waited for): it names none now.
long EndedProcessId();

struct ScenarioResult {
  int exitCode = -1;
  bool ended = false;
  bool scriptExhausted = false;
  std::string output;
  std::string errors;             // standard error, when the options ask for it
  std::vector<pc::Frame> frames;  // the script's captures
  pc::Frame last;                 // what the screen showed at the end
  std::vector<uint8_t> keyboard;  // keys left in the buffer
  std::vector<pc::DriverCall> driverLog;
  bool childCrashed = false;
};

struct ScenarioOptions {
  bool noMouse = false;
  bool noGraphicsAdapter = false;
  bool captureErrors = false;  // standard error into the result rather than the test's own
  // A journal looks at every poll, as the window's does after a present, and writes each change
  // at once: in the test process's StateHome(), named for the child's process (JournalOf).
  bool journal = false;
};

// The drawing file of the journal a scenario's child of process `pid` keeps.
std::filesystem::path JournalOf(long pid);
// In a scenario's child: waits (up to 20 s) until its journal holds `bytes`; false if it never
// does.
bool WaitForJournal(const std::vector<uint8_t>& bytes);
// In a scenario's child: ends the run as a crashed child's. (On Windows, where the scenario runs
// in this process, the run goes on and its result says childCrashed.)
void FailScenario();

// The folder this test process's XDG_DATA_HOME names (on Windows LOCALAPPDATA as well): the
// drawings that failed saves keep go there, never to the user's own data folder. HOME and the
// other XDG folders are the test runner's scratch folders (tests/scratch_home.cmake.in), or the
// process's own when no runner gave any.
std::filesystem::path DataHome();
// The rescue folder in it: quardovin/rescue (on Windows Quardovin/rescue).
std::filesystem::path DataRescueFolder();
// The folders of its XDG_STATE_HOME (journals), XDG_RUNTIME_DIR and TMPDIR (the rescue chain's
// later places; on Windows TMP and TEMP), the user's never.
std::filesystem::path StateHome();
// The journals' folder the program takes from them: StateHome()/quardovin (on Windows
// DataHome()/Quardovin, LOCALAPPDATA's).
std::filesystem::path JournalHome();
std::filesystem::path RuntimeHome();
std::filesystem::path TemporaryHome();

// Sets an environment variable (null unsets it), in the C library and the process alike.
void SetEnvironment(const char* name, const char* value);

// Runs the whole program in a child process whose current directory is `folder`, with the
// script that `script` writes. `Call` steps run in the child: use them only to change files. (On
// Windows, which has no fork, in this process, on globals put back as a fresh process has them.)
ScenarioResult RunScenario(const std::filesystem::path& folder,
                           const std::function<void(pc::ScriptHost&)>& script,
                           ScenarioOptions options = {});

// Releases the catalogue a ScanCatalogue made. The program keeps it until it ends; a test that
// scans lets it go, so that the next scan in the same process loses nothing.
void ReleaseCatalogue();
// Puts the program's and the PC's globals back as at load, as the next test's set-up does: what
// a test left held only by them (a catalogue, a button) is then lost, for the leak check to find.
// Every test process does it after its last test, so that each test, run alone, shows what it
// failed to release.
void ForgetWhatTheProgramKeeps();

// The 640 x 480 plane the no-mouse message leaves: "You need a mouse driver !" in the 8 x 8 font
// at 5 times its size, white, centred on (320, 240) — 1,000 by 40 pixels from (-180, 220), of
// which only the part on the screen shows — on black.
std::vector<uint8_t> NoMouseMessagePlane();

// Every cell of two text screens the same; otherwise how many differ and the first few, by column
// and row (from 1), each with its character and attribute.
::testing::AssertionResult TextCellsEqual(const pc::TextScreen& expected,
                                          const pc::TextScreen& actual);

// Both pictures as a frame of the editor shows them, in the car file's layout.
std::vector<uint8_t> ShownCar(const pc::Frame& frame);

// The default car, the pictures a new car starts with, in its file's layout (left picture, then
// right, each column by column): typed once, from the pictures a viewer sees, for every test.
std::vector<uint8_t> DefaultCarFile();

// A path as Windows takes it literally, under the \\?\ prefix: a name such as AUX.MAT names a
// file there, not the device. The path itself elsewhere.
std::filesystem::path LiteralPath(const std::filesystem::path& path);

// Reads a whole file; empty when it is missing.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace test
