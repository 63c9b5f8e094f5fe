// Shared test fixtures.
#include "tests/test_support.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "hosts/window/journal.h"
#include "os/atomic_file.h"
#include "os/journal_files.h"
#include "os/process.h"
#include "pc/console.h"
#include "pc/current_host.h"
#include "pc/dos_system.h"
#include "pc/font_data.h"
#include "pc/graph.h"
#include "pc/interrupts.h"
#include "pc/power_on.h"
#include "pc/rescue.h"
#include "pc/runtime.h"
#include "pc/start_values_kept.h"
#include "program/carfile/catalogue.h"
#include "program/shell/program.h"
#include "tests/editor_geometry.h"
#ifdef _WIN32
#include "fuzz/fuzz_support.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace test {

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // The C library's copy and the process's (which the os/ calls read) alike; "" unsets.
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  SetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironment(name_, old_ ? old_->c_str() : nullptr);
}

void MachineTest::SetUp() {
  pc::RestoreStartValues();
  pc::PowerOn();
  pc::ClearDriverCallLog();
  pc::SetHost(&host);
}

void MachineTest::TearDown() {
  pc::CloseProgramFiles();  // as the end of a process would: its folder can go then
  pc::SetHost(nullptr);
}

void MachineTest::OpenGraphics() {
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), grOk);
}

int MachineTest::EndCode(const std::function<void()>& code) {
  try {
    code();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
  return -1;
}

TempFolder::TempFolder() {
#ifdef _WIN32
  // A name of its own: create_directory makes only a folder that was not there.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto name = "quardovin-" + std::to_string(random()) + std::to_string(random());
    if (std::filesystem::create_directory(std::filesystem::temp_directory_path() / name))
      path_ = std::filesystem::temp_directory_path() / name;
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "quardovin-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

#ifdef _WIN32

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Each name once, the deepest first: a file still open keeps its name on Windows (wine), and
  // remove_all would go round it for ever.
  std::vector<std::filesystem::path> names;
  for (auto entry = std::filesystem::recursive_directory_iterator(path_, ignored);
       !ignored && entry != std::filesystem::recursive_directory_iterator();
       entry.increment(ignored))
    names.push_back(entry->path());
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::filesystem::permissions(*name, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove(*name, ignored);
  }
  std::filesystem::remove(path_, ignored);
}

#else

namespace {

// Sets or clears the append-only and immutable flags of a file or folder; false with errno set.
bool ChangeKeptFlags(const std::filesystem::path& path, int set, int clear) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool changed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (changed && (flags & clear) == 0 && (flags & set) == set) {
    close(fd);
    return true;
  }
  flags = (flags | set) & ~clear;
  changed = changed && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return changed;
}

}  // namespace

bool MakeAppendOnly(const std::filesystem::path& folder) {
  return ChangeKeptFlags(folder, FS_APPEND_FL, 0);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests may leave append-only folders behind, whose entries cannot be removed, and folders
  // without write permission.
  ChangeKeptFlags(path_, 0, FS_APPEND_FL | FS_IMMUTABLE_FL);
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    if (!entry.is_symlink(ignored) && entry.is_directory(ignored))
      ChangeKeptFlags(entry.path(), 0, FS_APPEND_FL | FS_IMMUTABLE_FL);
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

#endif

InFolder::InFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::filesystem::current_path(previous_);
}

namespace {

class Writer {
 public:
  explicit Writer(std::FILE* f) : f_(f) {}
  template <typename T>
  void Pod(const T& value) {
    std::fwrite(&value, sizeof value, 1, f_);
  }
  void Bytes(const void* data, size_t size) {
    Pod(size);
    if (size) std::fwrite(data, 1, size, f_);
  }
  void Frame(const pc::Frame& frame) {
    Pod(frame.mode);
    Pod(frame.text);
    Pod(frame.mouse);
    Bytes(frame.pixels.data(), frame.pixels.size());
  }

 private:
  std::FILE* f_;
};

class Reader {
 public:
  explicit Reader(std::FILE* f) : f_(f) {}
  template <typename T>
  void Pod(T& value) {
    if (std::fread(&value, sizeof value, 1, f_) != 1) ok_ = false;
  }
  template <typename V>
  void Bytes(V& out) {
    size_t size = 0;
    Pod(size);
    if (!ok_) return;
    out.resize(size / sizeof(typename V::value_type));
    if (size && std::fread(out.data(), 1, size, f_) != size) ok_ = false;
  }
  void Frame(pc::Frame& frame) {
    Pod(frame.mode);
    Pod(frame.text);
    Pod(frame.mouse);
    Bytes(frame.pixels);
  }
  bool ok() const { return ok_; }

 private:
  std::FILE* f_;
  bool ok_ = true;
};

}  // namespace

namespace {

// What a scenario's run leaves, written to `channel` for the one that reads it.
void WriteScenario(std::FILE* channel, const pc::ScriptHost& host, const std::string& errorText) {
  Writer w(channel);
  w.Pod(host.exitCode);
  w.Pod(host.ended);
  w.Pod(host.scriptExhausted);
  w.Bytes(host.output.data(), host.output.size());
  w.Bytes(errorText.data(), errorText.size());
  w.Pod(host.frames.size());
  for (const auto& frame : host.frames) w.Frame(frame);
  w.Frame(pc::ScriptHost::CurrentFrame(pc::TheMachine()));
  std::vector<uint8_t> keys(pc::TheMachine().keyboard.begin(), pc::TheMachine().keyboard.end());
  w.Bytes(keys.data(), keys.size());
  const auto& log = pc::DriverCallLog();
  w.Bytes(log.data(), log.size() * sizeof(pc::DriverCall));
  std::fflush(channel);
}

// The result a channel holds; childCrashed when it is cut short.
ScenarioResult ReadScenario(std::FILE* channel) {
  ScenarioResult result;
  std::rewind(channel);
  Reader r(channel);
  r.Pod(result.exitCode);
  r.Pod(result.ended);
  r.Pod(result.scriptExhausted);
  r.Bytes(result.output);
  r.Bytes(result.errors);
  size_t frames = 0;
  r.Pod(frames);
  result.frames.resize(frames);
  for (auto& frame : result.frames) r.Frame(frame);
  r.Frame(result.last);
  r.Bytes(result.keyboard);
  r.Bytes(result.driverLog);
  if (!r.ok()) result.childCrashed = true;
  return result;
}

std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The journal of a scenario's child, while it runs one.
pc::Journal* scenarioJournal = nullptr;

// Starts the journal of a scenario that asks for one: it looks at every poll and writes at once,
// and a failed save's drawing is held in it as the window's is.
void StartJournal(std::optional<pc::Journal>& journal, pc::ScriptHost& host) {
  pc::JournalSetup setup = pc::ThisRunsJournal();
  setup.pause = std::chrono::milliseconds(0);
  journal.emplace(setup);
  scenarioJournal = &*journal;
  host.onPoll = [&journal] { journal->Look(pc::TheMachine()); };
  pc::SetKeepElsewhere([](std::span<const uint8_t> bytes, std::string& where) {
    return scenarioJournal->Hold(bytes, where);
  });
}

// The journal's end with the program's, as the window's end takes it.
void EndJournal(std::optional<pc::Journal>& journal, pc::ScriptHost& host) {
  if (!journal) return;
  pc::EndJournal(*journal, host.exitCode);
  pc::SetKeepElsewhere(nullptr);
  scenarioJournal = nullptr;
  host.onPoll = nullptr;
  journal.reset();
}

// The whole program on a fresh host, as the options and the script set it up, with its journal
// where they ask for one.
void RunOnHost(pc::ScriptHost& host, const std::function<void(pc::ScriptHost&)>& script,
               const ScenarioOptions& options) {
  host.noMouse = options.noMouse;
  host.noGraphicsAdapter = options.noGraphicsAdapter;
  std::optional<pc::Journal> journal;
  if (options.journal) StartJournal(journal, host);
  script(host);
  host.Run(ProgramMain);
  EndJournal(journal, host);
}

#ifdef _WIN32
// The scenario running in this process was failed by its script.
bool scenarioFailed = false;
#endif

}  // namespace

std::filesystem::path JournalOf(long pid) {
  return JournalHome() /
         (os::JournalStem(os::MachineTag(), pid) + std::string(os::kJournalDrawing));
}

bool WaitForJournal(const std::vector<uint8_t>& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::filesystem::path path = JournalOf(os::ProcessId());
  while (ReadFileBytes(path) != bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

#ifdef _WIN32

void FailScenario() {
  scenarioFailed = true;
}

ScenarioResult RunScenario(const std::filesystem::path& folder,
                           const std::function<void(pc::ScriptHost&)>& script,
                           ScenarioOptions options) {
  // Windows has no fork: the scenario runs in this process, on the program's globals put back
  // as a fresh process has them before and after (fuzz::ResetProgram, as the fuzz targets run
  // input after input), in the folder it is given.
  TempFolder scratch;
  std::FILE* channel = std::fopen((scratch / "channel").string().c_str(), "w+b");
  if (channel == nullptr) {
    ScenarioResult none;
    none.childCrashed = true;
    return none;
  }
  std::fflush(nullptr);
  fuzz::ResetProgram();
  pc::ClearDriverCallLog();
  scenarioFailed = false;
  std::string errorText;
  {
    // The user's folders a script may point elsewhere, as a child's changes go with it.
    std::vector<std::unique_ptr<ScopedEnvironment>> kept;
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "TMP", "TEMP", "TZ", "XDG_DATA_HOME",
                             "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "TMPDIR"}) {
      const char* now = std::getenv(name);
      kept.push_back(std::make_unique<ScopedEnvironment>(name, now));
    }
    InFolder inside(folder);
    std::FILE* errors =
        options.captureErrors ? std::fopen((scratch / "errors").string().c_str(), "w+b") : nullptr;
    const int savedError = errors != nullptr ? _dup(2) : -1;
    if (savedError >= 0) _dup2(_fileno(errors), 2);
    pc::ScriptHost host;
    RunOnHost(host, script, options);
    pc::CloseProgramFiles();  // as the child's end would
    if (savedError >= 0) {
      std::fflush(stderr);
      _dup2(savedError, 2);
      _close(savedError);
      errorText = ReadAll(errors);
    }
    if (errors != nullptr) std::fclose(errors);
    WriteScenario(channel, host, errorText);
  }
  fuzz::ResetProgram();
  pc::ClearDriverCallLog();
  ScenarioResult result = ReadScenario(channel);
  std::fclose(channel);
  if (scenarioFailed) result.childCrashed = true;
  scenarioFailed = false;
  return result;
}

#else

void FailScenario() {
  _exit(7);
}

ScenarioResult RunScenario(const std::filesystem::path& folder,
                           const std::function<void(pc::ScriptHost&)>& script,
                           ScenarioOptions options) {
  std::fflush(nullptr);
  std::FILE* channel = std::tmpfile();
  ScenarioResult result;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(3);
    std::FILE* errors = options.captureErrors ? std::tmpfile() : nullptr;
    if (errors != nullptr) dup2(fileno(errors), STDERR_FILENO);
    pc::ScriptHost host;
    RunOnHost(host, script, options);
#if defined(__SANITIZE_ADDRESS__)
    // The child ends by _exit, where no leak check runs: check here, while the program's own
    // memory (the catalogue, the button) is still reachable through its globals.
    if (__lsan_do_recoverable_leak_check() != 0) _exit(4);
#endif
    std::string errorText;
    if (errors != nullptr) {
      std::fflush(stderr);
      errorText = ReadAll(errors);
    }
    WriteScenario(channel, host, errorText);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.childCrashed = true;
    std::fclose(channel);
    return result;
  }
  result = ReadScenario(channel);
  std::fclose(channel);
  return result;
}

#endif

#ifdef _WIN32

namespace {
// The test program itself started suspended: a process that runs and does nothing.
PROCESS_INFORMATION StartHeld() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  wchar_t line[] = L"held";
  // No console (CREATE_NO_WINDOW): the test's own is not the held process's to share.
  if (!CreateProcessW(self, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                      nullptr, nullptr, &start, &process))
    throw std::runtime_error("CreateProcess failed: error " + std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  return process;
}
}  // namespace

LiveProcess::LiveProcess() {
  const PROCESS_INFORMATION process = StartHeld();
  handle_ = process.hProcess;
  pid_ = static_cast<long>(process.dwProcessId);
}

LiveProcess::~LiveProcess() {
  TerminateProcess(handle_, 0);
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
}

long EndedProcessId() {
  const PROCESS_INFORMATION process = StartHeld();
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return static_cast<long>(process.dwProcessId);
}

#else

LiveProcess::LiveProcess() {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  pid_ = child;
}

LiveProcess::~LiveProcess() {
  kill(static_cast<pid_t>(pid_), SIGKILL);
  waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}

long EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

#endif

namespace {
// Gives every test process the folders the program writes in outside its working folder, its
// own, removed at its end: the data folder (rescue files), the state folder (the journal), the
// runtime folder and the temporary folder of the rescue chain; and where no test runner gave the
// process a scratch home (the binary run by hand), a home and the other XDG folders of its own too.
class UserFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("QUARDOVIN_TEST_HOME") == nullptr) {
      SetEnvironment("QUARDOVIN_TEST_HOME", folder_.path().string().c_str());
      for (const auto& [name, folder] : {std::pair{"HOME", "home"},
                                         {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_CACHE_HOME", "cache"},
                                         {"XDG_PICTURES_DIR", "pictures"}}) {
        std::filesystem::create_directory(folder_.path() / folder);
        SetEnvironment(name, (folder_.path() / folder).string().c_str());
      }
    }
    for (const auto& [variable, folder] :
         {std::pair{"XDG_DATA_HOME", DataHome()}, std::pair{"XDG_STATE_HOME", StateHome()},
          std::pair{"XDG_RUNTIME_DIR", RuntimeHome()}, std::pair{"TMPDIR", TemporaryHome()}}) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      SetEnvironment(variable, folder.string().c_str());
    }
#ifdef _WIN32
    // Windows' own (os/windows/): the settings in APPDATA; the rescue folder and the journal in
    // LOCALAPPDATA; the temporary folder in TMP, which comes before TEMP.
    std::filesystem::create_directory(folder_.path() / "config");
    SetEnvironment("APPDATA", (folder_.path() / "config").string().c_str());
    SetEnvironment("LOCALAPPDATA", DataHome().string().c_str());
    SetEnvironment("TMP", TemporaryHome().string().c_str());
    SetEnvironment("TEMP", TemporaryHome().string().c_str());
#endif
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
};
// The test process's folders; registered before the tests run, owned by GoogleTest.
UserFoldersEnvironment* const userFolders = static_cast<UserFoldersEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new UserFoldersEnvironment));

// After the process's last test, what the program still keeps is forgotten, before the leak
// check at the process's end.
class ForgetAtTheEnd : public ::testing::Environment {
 public:
  void TearDown() override { ForgetWhatTheProgramKeeps(); }
};
// Registered before the tests run, owned by GoogleTest.
[[maybe_unused]] ::testing::Environment* const forgetAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new ForgetAtTheEnd);
}  // namespace

std::filesystem::path DataHome() {
  return userFolders->path() / "data";
}

std::filesystem::path DataRescueFolder() {
#ifdef _WIN32
  return DataHome() / "Quardovin" / "rescue";
#else
  return DataHome() / "quardovin" / "rescue";
#endif
}

std::filesystem::path StateHome() {
  return userFolders->path() / "state";
}

std::filesystem::path JournalHome() {
#ifdef _WIN32
  return DataHome() / "Quardovin";
#else
  return StateHome() / "quardovin";
#endif
}

std::filesystem::path RuntimeHome() {
  return userFolders->path() / "runtime";
}

std::filesystem::path TemporaryHome() {
  return userFolders->path() / "tmp";
}

void ForgetWhatTheProgramKeeps() {
  pc::RestoreStartValues();
}

void ReleaseCatalogue() {
  while (catalogueHead != nullptr) {
    CatalogueEntry* next = catalogueHead->next;
    Dispose(catalogueHead);
    catalogueHead = next;
  }
  catalogueCount = 0;
}

::testing::AssertionResult TextCellsEqual(const pc::TextScreen& expected,
                                          const pc::TextScreen& actual) {
  std::ostringstream first;
  int differences = 0;
  const auto cell = [](const pc::TextCell& c) {
    std::ostringstream shown;
    shown << "'" << static_cast<char>(c.ch) << "' (" << int(c.ch) << ") attribute " << int(c.attr);
    return shown.str();
  };
  for (int row = 0; row < pc::kTextRows; ++row)
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const pc::TextCell& want = expected.At(column, row);
      const pc::TextCell& got = actual.At(column, row);
      if (want == got) continue;
      if (++differences <= 8)
        first << " (" << column + 1 << ", " << row + 1 << ") " << cell(got) << " for " << cell(want)
              << ";";
    }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " cells differ:" << first.str();
}

std::vector<uint8_t> NoMouseMessagePlane() {
  const std::string message = "You need a mouse driver !";
  std::vector<uint8_t> plane(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight, 0);
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const int gx = x + 180, gy = y - 220;
      if (gy < 0 || gy >= 40 || gx < 0 || gx >= 1000) continue;
      const auto ch = static_cast<unsigned char>(message[static_cast<size_t>(gx / 40)]);
      if ((pc::kFont8x8[ch][gy / 5] >> (7 - (gx % 40) / 5)) & 1)
        plane[static_cast<size_t>(y) * pc::kScreenWidth + x] = 15;
    }
  return plane;
}

std::vector<uint8_t> ShownCar(const pc::Frame& frame) {
  std::vector<uint8_t> car;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const Point centre = CellCentre(panel, c, r);
        car.push_back(frame.Pixel(centre.x, centre.y));
      }
  return car;
}

namespace {

// The default car as a viewer sees it: each line a row, each entry a column.
constexpr uint8_t kDefaultLeftRows[15][15] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 3, 3, 0, 0, 7, 7, 7, 0, 0},
    {6, 14, 7, 7, 7, 7, 3, 3, 3, 0, 7, 7, 7, 14, 0},
    {6, 14, 14, 0, 3, 3, 3, 3, 3, 3, 0, 3, 0, 14, 6},
    {6, 14, 14, 3, 3, 3, 3, 10, 2, 14, 3, 3, 3, 3, 6},
    {6, 14, 14, 3, 10, 10, 10, 10, 2, 2, 14, 3, 3, 3, 6},
    {6, 14, 14, 3, 3, 3, 3, 10, 2, 14, 3, 3, 3, 3, 6},
    {6, 14, 14, 0, 3, 3, 3, 3, 3, 3, 0, 3, 0, 14, 6},
    {6, 14, 7, 7, 7, 7, 3, 3, 3, 0, 7, 7, 7, 14, 0},
    {0, 0, 7, 7, 7, 7, 3, 3, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr uint8_t kDefaultRightRows[15][15] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 15, 15, 0, 0, 7, 7, 7, 0, 0},
    {14, 3, 7, 7, 7, 7, 15, 15, 15, 0, 7, 7, 7, 3, 0},
    {14, 3, 3, 0, 15, 15, 15, 15, 15, 15, 0, 15, 0, 3, 14},
    {14, 3, 3, 15, 15, 15, 15, 10, 6, 11, 15, 15, 15, 3, 14},
    {14, 3, 3, 15, 10, 10, 10, 10, 6, 6, 11, 15, 15, 15, 14},
    {14, 3, 3, 15, 15, 15, 15, 10, 6, 11, 15, 15, 15, 3, 14},
    {14, 3, 3, 0, 15, 15, 15, 15, 15, 15, 0, 15, 0, 3, 14},
    {14, 3, 7, 7, 7, 7, 15, 15, 15, 0, 7, 7, 7, 3, 0},
    {0, 0, 7, 7, 7, 7, 15, 15, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

std::vector<uint8_t> DefaultCarFile() {
  std::vector<uint8_t> bytes;
  for (const auto* rows : {&kDefaultLeftRows, &kDefaultRightRows})
    for (int column = 0; column < 15; ++column)
      for (int row = 0; row < 15; ++row) bytes.push_back((*rows)[row][column]);
  return bytes;
}

std::filesystem::path LiteralPath(const std::filesystem::path& path) {
#ifdef _WIN32
  // Made absolute by hand: GetFullPathNameW (std::filesystem::absolute) turns AUX into \\.\AUX.
  std::filesystem::path whole = path.is_absolute() ? path : std::filesystem::current_path() / path;
  return std::filesystem::path(L"\\\\?\\" + whole.make_preferred().wstring());
#else
  return path;
#endif
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test
