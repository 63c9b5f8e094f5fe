// Shared test fixtures.
#include "tests/test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "carfile/catalogue.h"
#include "hosts/window/journal.h"
#include "os/atomic_file.h"
#include "os/journal_files.h"
#include "pc/console.h"
#include "pc/font_data.h"
#include "pc/graph.h"
#include "pc/interrupts.h"
#include "pc/power_on.h"
#include "pc/rescue.h"
#include "pc/runtime.h"
#include "pc/start_values_kept.h"
#include "shell/program.h"
#include "tests/editor_geometry.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace test {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

void MachineTest::SetUp() {
  pc::RestoreStartValues();
  pc::PowerOn();
  pc::ClearDriverCallLog();
  pc::SetHost(&host);
}

void MachineTest::TearDown() {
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
  std::string pattern = (std::filesystem::temp_directory_path() / "quardovin-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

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
// The journal of a scenario's child, while it runs one.
pc::Journal* scenarioJournal = nullptr;
}  // namespace

std::filesystem::path JournalOf(long pid) {
  return StateHome() / "quardovin" /
         (os::JournalStem(os::MachineTag(), pid) + std::string(os::kJournalDrawing));
}

bool WaitForJournal(const std::vector<uint8_t>& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::filesystem::path path = JournalOf(getpid());
  while (ReadFileBytes(path) != bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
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
    host.noMouse = options.noMouse;
    host.noGraphicsAdapter = options.noGraphicsAdapter;
    std::optional<pc::Journal> journal;
    if (options.journal) {
      pc::JournalSetup setup = pc::ThisRunsJournal();
      setup.pause = std::chrono::milliseconds(0);
      journal.emplace(setup);
      scenarioJournal = &*journal;
      host.onPoll = [&journal] { journal->Look(); };
      pc::SetKeepElsewhere([](std::span<const uint8_t> bytes, std::string& where) {
        return scenarioJournal->Hold(bytes, where);
      });
    }
    script(host);
    host.Run(ProgramMain);
    if (journal) {
      pc::EndJournal(*journal, host.exitCode);
      pc::SetKeepElsewhere(nullptr);
      scenarioJournal = nullptr;
      host.onPoll = nullptr;
      journal.reset();
    }
#if defined(__SANITIZE_ADDRESS__)
    // The child ends by _exit, where no leak check runs: check here, while the program's own
    // memory (the catalogue, the button) is still reachable through its globals.
    if (__lsan_do_recoverable_leak_check() != 0) _exit(4);
#endif
    Writer w(channel);
    w.Pod(host.exitCode);
    w.Pod(host.ended);
    w.Pod(host.scriptExhausted);
    w.Bytes(host.output.data(), host.output.size());
    std::string errorText;
    if (errors != nullptr) {
      std::fflush(stderr);
      std::rewind(errors);
      for (int c; (c = std::fgetc(errors)) != EOF;) errorText += static_cast<char>(c);
    }
    w.Bytes(errorText.data(), errorText.size());
    w.Pod(host.frames.size());
    for (const auto& frame : host.frames) w.Frame(frame);
    w.Frame(pc::ScriptHost::CurrentFrame());
    std::vector<uint8_t> keys(pc::TheMachine().keyboard.begin(), pc::TheMachine().keyboard.end());
    w.Bytes(keys.data(), keys.size());
    const auto& log = pc::DriverCallLog();
    w.Bytes(log.data(), log.size() * sizeof(pc::DriverCall));
    std::fflush(channel);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.childCrashed = true;
    std::fclose(channel);
    return result;
  }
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
  std::fclose(channel);
  if (!r.ok()) result.childCrashed = true;
  return result;
}

namespace {
// Gives every test process the folders the program writes in outside its working folder, its
// own, removed at its end: the data folder (rescue files), the state folder (the journal), the
// runtime folder and the temporary folder of the rescue chain; and where no test runner gave the
// process a scratch home (the binary run by hand), a home and the other XDG folders of its own too.
class UserFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("QUARDOVIN_TEST_HOME") == nullptr) {
      setenv("QUARDOVIN_TEST_HOME", folder_.path().c_str(), 1);
      for (const auto& [name, folder] : {std::pair{"HOME", "home"},
                                         {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_CACHE_HOME", "cache"},
                                         {"XDG_PICTURES_DIR", "pictures"}}) {
        std::filesystem::create_directory(folder_.path() / folder);
        setenv(name, (folder_.path() / folder).c_str(), 1);
      }
    }
    for (const auto& [variable, folder] :
         {std::pair{"XDG_DATA_HOME", DataHome()}, std::pair{"XDG_STATE_HOME", StateHome()},
          std::pair{"XDG_RUNTIME_DIR", RuntimeHome()}, std::pair{"TMPDIR", TemporaryHome()}}) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      setenv(variable, folder.c_str(), 1);
    }
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
};
// The test process's folders; registered before the tests run, owned by GoogleTest.
UserFoldersEnvironment* const userFolders = static_cast<UserFoldersEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new UserFoldersEnvironment));
}  // namespace

std::filesystem::path DataHome() {
  return userFolders->path() / "data";
}

std::filesystem::path StateHome() {
  return userFolders->path() / "state";
}

std::filesystem::path RuntimeHome() {
  return userFolders->path() / "runtime";
}

std::filesystem::path TemporaryHome() {
  return userFolders->path() / "tmp";
}

void ReleaseCatalogue() {
  while (catalogueHead != nullptr) {
    CatalogueEntry* next = catalogueHead->next;
    Dispose(catalogueHead);
    catalogueHead = next;
  }
  catalogueCount = 0;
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
