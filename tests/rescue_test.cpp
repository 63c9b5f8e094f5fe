// A failed save keeps the drawing: the rescue chain's places, the rescue file, and the whole
// program with its save failing at every host call, each place of the chain taking the drawing
// in turn or failing too.
#include "pc/rescue.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "os/file_info.h"
#include "os/home_folder.h"
#include "os/rescue_files.h"
#include "pc/runtime.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(RescueFolder, FollowsTheDataHomeOrTheHomeFolder) {
  struct Case {
    const char* dataHome;
    const char* home;
    std::string want;
  } cases[] = {
      {"/data", "/home/u", "/data/quardovin/rescue"},
      {"/data/", "/home/u", "/data/quardovin/rescue"},
      {nullptr, "/home/u", "/home/u/.local/share/quardovin/rescue"},
      {"", "/home/u", "/home/u/.local/share/quardovin/rescue"},
      // A relative path is no base directory: it is ignored.
      {"data", "/home/u", "/home/u/.local/share/quardovin/rescue"},
      {nullptr, "/", "/.local/share/quardovin/rescue"},
      {nullptr, nullptr, ""},
      {"data", "home", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::RescueFolder(c.dataHome, c.home), c.want)
        << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(RescuePlaces, AChainFromTheEnvironment) {
  using Kind = os::RescuePlace::Kind;
  struct Case {
    const char* dataHome;
    const char* home;
    const char* runtimeHome;
    const char* temporary;
    const char* working;
    std::vector<std::pair<Kind, std::string>> want;
  } cases[] = {
      {"/data",
       "/home/u",
       "/run/user/7",
       "/tmp/quardovin-7",
       "/work",
       {{Kind::kData, "/data/quardovin/rescue"},
        {Kind::kRuntime, "/run/user/7/quardovin"},
        {Kind::kTemporary, "/tmp/quardovin-7"},
        {Kind::kWorking, "/work"}}},
      {nullptr,
       "/home/u",
       "/run/user/7/",
       "/tmp/quardovin-7",
       "/",
       {{Kind::kData, "/home/u/.local/share/quardovin/rescue"},
        {Kind::kRuntime, "/run/user/7/quardovin"},
        {Kind::kTemporary, "/tmp/quardovin-7"},
        {Kind::kWorking, "/"}}},
      // XDG_RUNTIME_DIR unset, empty or relative: no runtime folder; a folder unknown: not tried.
      {"/data",
       nullptr,
       nullptr,
       "/tmp/quardovin-7",
       "/work",
       {{Kind::kData, "/data/quardovin/rescue"},
        {Kind::kTemporary, "/tmp/quardovin-7"},
        {Kind::kWorking, "/work"}}},
      {"/data",
       nullptr,
       "",
       "",
       "/work",
       {{Kind::kData, "/data/quardovin/rescue"}, {Kind::kWorking, "/work"}}},
      {"/data",
       nullptr,
       "run/user/7",
       "/tmp/quardovin-7",
       "",
       {{Kind::kData, "/data/quardovin/rescue"}, {Kind::kTemporary, "/tmp/quardovin-7"}}},
      // No data folder at all: it is still the first place, one that takes nothing.
      {nullptr,
       nullptr,
       "/run/user/7",
       "",
       "",
       {{Kind::kData, ""}, {Kind::kRuntime, "/run/user/7/quardovin"}}},
      {"data", "home", nullptr, "", "/work", {{Kind::kData, ""}, {Kind::kWorking, "/work"}}},
  };
  for (const Case& c : cases) {
    os::RescueEnvironment environment;
    environment.dataHome = c.dataHome;
    environment.home = c.home;
    environment.runtimeHome = c.runtimeHome;
    environment.temporary = c.temporary;
    environment.working = c.working;
    std::vector<std::pair<Kind, std::string>> got;
    for (const os::RescuePlace& place : os::RescuePlaces(environment))
      got.emplace_back(place.kind, place.folder);
    EXPECT_EQ(got, c.want) << (c.dataHome ? c.dataHome : "(unset)") << " "
                           << (c.home ? c.home : "(unset)") << " "
                           << (c.runtimeHome ? c.runtimeHome : "(unset)");
  }
}

#ifndef _WIN32  // the user's entry; windows_test.cpp has Windows' known folder
// HOME empty, relative or unset with no XDG_DATA_HOME: the data folder is still the home's, the
// one the user's entry names (looked at here, nothing written).
TEST(RescuePlaces, AnEmptyOrRelativeHomeTakesTheUsersEntry) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  ASSERT_NE(user->pw_dir, nullptr);
  ASSERT_EQ(user->pw_dir[0], '/') << "the user's entry names no home";
  const std::string entry = std::string(user->pw_dir) == "/" ? "" : user->pw_dir;
  const std::string want = entry + "/.local/share/quardovin/rescue";
  test::ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
  for (const char* home : {"", "relative", "relative/home", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(home != nullptr ? "HOME=\"" + std::string(home) + "\"" : "HOME unset");
    test::ScopedEnvironment setHome("HOME", home);
    EXPECT_EQ(os::RescueFolder(), want);
    const std::vector<os::RescuePlace> places = os::RescuePlaces();
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places[0].kind, os::RescuePlace::Kind::kData);
    EXPECT_EQ(places[0].folder, want);
  }
}
#endif

class RescueFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps in UTC, so that the test knows them.
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? tz : "";
    hadTz_ = tz != nullptr;
    test::SetEnvironment("TZ", "UTC");
    tzset();
    os::faults::Reset();
  }
  void TearDown() override {
    test::SetEnvironment("TZ", hadTz_ ? savedTz_.c_str() : nullptr);
    tzset();
    os::faults::Reset();
  }
  test::TempFolder folder_;

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(RescueFileTest, NewFilesBesideEachOtherMadeTheSafeWay) {
  const fs::path rescue = folder_ / "a" / "b" / "rescue";  // none of it there yet
  // Host paths are parted by "/", Windows' as well.
  const std::string folder = rescue.generic_string();
  const Bytes first(450, 7), second(450, 9), third(450, 11);
  const std::time_t when = 86400 + 3600 + 62;  // 1970-01-02 01:01:02 UTC
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", first, when)),
            rescue / "CAR1-19700102-010102.mat");
  // The same name in the same second: a name of its own, never over the first.
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", second, when)),
            rescue / "CAR1-19700102-010102-2.mat");
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", third, when)),
            rescue / "CAR1-19700102-010102-3.mat");
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102.mat"), first);
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102-2.mat"), second);
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102-3.mat"), third);
  EXPECT_EQ(std::distance(fs::directory_iterator(rescue), fs::directory_iterator()), 3)
      << "no hidden file left";
#ifdef _WIN32
  EXPECT_TRUE(os::Look((folder_ / "a").string()).ownerOnly) << "folders made private to the user";
#else
  struct stat st;
  ASSERT_EQ(stat((folder_ / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "folders made private to the user";
#endif
}

TEST_F(RescueFileTest, AFailureAtAnyStepLeavesNothingAndSaysWhy) {
  const fs::path rescue = folder_ / "rescue";
  // A folder that cannot be made: a plain file holds a name on its way.
  test::WriteFileBytes(folder_ / "plain", {1});
  errno = 0;
  EXPECT_EQ(
      os::WriteRescueFile((folder_ / "plain" / "rescue").generic_string(), "CAR", Bytes(450, 1), 0),
      "");
  EXPECT_EQ(errno, ENOTDIR);
  // Each file call of the making and the writing fails in turn: no file, no hidden file (and the
  // folder not made where its making failed).
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    fs::remove_all(rescue);
    os::faults::Reset();
    os::faults::FailCall(n, EIO);
    const std::string path = os::WriteRescueFile(rescue.generic_string(), "CAR", Bytes(450, 2), 0);
    if (!os::faults::FailedCall()) {
      EXPECT_EQ(test::ReadFileBytes(path), Bytes(450, 2));
      break;
    }
    EXPECT_EQ(path, "");
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(!fs::exists(rescue) || fs::is_empty(rescue));
  }
}

#ifndef _WIN32  // POSIX's permissions; windows_test.cpp has Windows' access lists
TEST_F(RescueFileTest, TheUsersTemporaryFolderIsTakenOnlyWhenPrivateAndTheirs) {
  using Kind = os::RescuePlace::Kind;
  const Bytes car(450, 5);
  const fs::path other = folder_ / "other";
  fs::create_directory(other);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string refused;  // empty: taken
  } cases[] = {
      {"missing: made for the user alone", [](const fs::path&) {}, ""},
      {"a folder of the user's alone",
       [](const fs::path& f) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all);
       },
       ""},
      {"a folder others may use",
       [](const fs::path& f) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::all);
       },
       "a folder others may use"},
      {"a link to a folder of the user's alone",
       [&other](const fs::path& f) {
         fs::permissions(other, fs::perms::owner_all);
         fs::create_directory_symlink(other, f);
       },
       "a link, not a folder"},
      {"a plain file", [](const fs::path& f) { test::WriteFileBytes(f, {1}); }, "not a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path place = folder_ / ("quardovin-" + std::to_string(++n));
    c.make(place);
    const os::Rescued rescued =
        os::KeepInFirstPlace({{Kind::kTemporary, place.string()}}, "CAR", car, 0);
    if (c.refused.empty()) {
      EXPECT_EQ(fs::path(rescued.path).parent_path(), place);
      EXPECT_EQ(test::ReadFileBytes(rescued.path), car);
      EXPECT_EQ(rescued.kind, Kind::kTemporary);
      struct stat st;
      ASSERT_EQ(lstat(place.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    } else {
      EXPECT_EQ(rescued.path, "");
      ASSERT_EQ(rescued.missed.size(), 1u);
      EXPECT_EQ(rescued.missed[0].folder, place.string());
      EXPECT_EQ(rescued.missed[0].why, c.refused);
    }
  }
  // Another user's (the tests run as root here, which may give it away; as anyone else it stays
  // the user's and is taken).
  const fs::path theirs = folder_ / "quardovin-theirs";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all);
  const bool given = chown(theirs.c_str(), getuid() + 4242, getgid()) == 0;
  const os::Rescued rescued =
      os::KeepInFirstPlace({{Kind::kTemporary, theirs.string()}}, "CAR", car, 0);
  if (given) {
    EXPECT_EQ(rescued.path, "");
    ASSERT_EQ(rescued.missed.size(), 1u);
    EXPECT_EQ(rescued.missed[0].why, "a folder of another user");
    EXPECT_TRUE(fs::is_empty(theirs));
  } else {
    EXPECT_EQ(fs::path(rescued.path).parent_path(), theirs);
  }
}
#endif

// The program's host calls from the moment the script asks, written by an exit procedure (the
// first registered, so the last to run) into "calls" of the run's folder.
void CountCallsFromHere() {
  os::faults::Reset();
  AddExitProc([] { std::ofstream("calls") << os::faults::CallCount(); });
}

// The places a run's rescue chain has: the environment's folders, and folders whose disk is
// full (every file made right in them fails with ENOSPC).
struct Chain {
  std::string dataHome = test::DataHome().string();
  std::string runtimeHome = test::RuntimeHome().string();
  std::string temporary = test::TemporaryHome().string();
  std::vector<std::string> full;  // "." for the working folder
};

// Makes each file call that creates a file right in one of `full` fail with ENOSPC.
void FillFolders(std::vector<std::string> full) {
  for (std::string& folder : full)
    if (folder == ".") folder = fs::current_path().string();
  if (full.empty()) return;
  os::faults::WatchPaths([full](os::Call call, std::string_view path) {
    if (call != os::Call::kOpen) return;
    const fs::path parent = fs::path(path).parent_path();
    for (const std::string& folder : full)
      if (parent == fs::path(folder)) os::faults::FailNextCall(os::Call::kOpen, ENOSPC);
  });
}

// A new car, painted in three colours, then EXIT with the `n`th host call of saving failing
// with `error` (n = 0: none fails), the rescue chain's places as `chain` gives them.
test::ScenarioResult SaveFailingAt(const fs::path& folder, int n, const Chain& chain,
                                   int error = EIO) {
  test::ScenarioOptions options;
  options.captureErrors = true;
  return test::RunScenario(
      folder,
      [n, chain, error](pc::ScriptHost& s) {
        s.Enter().Keys("keep").Enter();
        s.Click(4 * 20 + 10, 469).Click(50, 50).Click(14 * 20 + 10, 469).Click(390, 130);
        s.Click(9 * 20 + 10, 469).Click(290, 290).Move(630, 400).Capture();
        s.Call([n, chain, error] {
          test::SetEnvironment("XDG_DATA_HOME", chain.dataHome.c_str());
          test::SetEnvironment("XDG_RUNTIME_DIR", chain.runtimeHome.c_str());
          test::SetEnvironment("TMPDIR", chain.temporary.c_str());
#ifdef _WIN32  // Windows' own: its data folder and its temporary folder
          test::SetEnvironment("LOCALAPPDATA", chain.dataHome.c_str());
          test::SetEnvironment("TMP", chain.temporary.c_str());
#endif
          CountCallsFromHere();
          FillFolders(chain.full);
          if (n > 0) os::faults::FailCall(n, error);
        });
        s.Click(619, 469);
      },
      options);
}

// The user's folder in a temporary folder, as the chain names it.
std::string UsersFolderIn(const std::string& temporary) {
#ifdef _WIN32
  // Named for the user's security identifier (windows_test.cpp tells it).
  return fs::path(temporary).generic_string() + "/" +
         fs::path(os::UsersTemporaryFolder()).filename().string();
#else
  return temporary + "/quardovin-" + std::to_string(getuid());
#endif
}

// What a line says of a runtime folder the chain tried in vain (Windows has none to try).
std::string RuntimeIn(const std::string& runtimeHome) {
#ifdef _WIN32
  (void)runtimeHome;
  return "";
#else
  return runtimeHome + "/quardovin: Not a directory; ";
#endif
}

// The rescue folder in a data folder, as the program names it.
std::string RescueIn(const std::string& dataHome) {
#ifdef _WIN32
  return fs::path(dataHome).generic_string() + "/Quardovin/rescue";
#else
  return dataHome + "/quardovin/rescue";
#endif
}

// The line that says where the drawing was kept: [1] the file, [3] what follows its name.
const char kKept[] =
    R"(quardovin: the drawing was kept in (.*/KEEP-\d{8}-\d{6}(-\d+)?\.mat)(.*)\n)";

TEST(FailedSave, KeepsTheDrawingAtEveryStepAndTheReportStaysAsItWas) {
  test::TempFolder folder;
  // Places that cannot be made: a plain file stands where a folder must, and the working folder's
  // disk is full.
  test::WriteFileBytes(folder / "plain", {1});
  Chain nowhere;
  nowhere.dataHome = (folder / "plain" / "data").string();
  nowhere.runtimeHome = (folder / "plain" / "run").string();
  nowhere.temporary = (folder / "plain" / "tmp").string();
  nowhere.full = {"."};

  const test::ScenarioResult clean = SaveFailingAt(folder.path(), 0, Chain());
  ASSERT_FALSE(clean.childCrashed);
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  EXPECT_EQ(clean.errors, "");
  ASSERT_EQ(clean.frames.size(), 1u);
  const Bytes drawing = test::ShownCar(clean.frames[0]);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "KEEP.mat"), drawing);
  const int calls = std::stoi(
      std::string(reinterpret_cast<const char*>(test::ReadFileBytes(folder / "calls").data()),
                  test::ReadFileBytes(folder / "calls").size()));
  // Saving makes 13: four listings (finding "cars" and the car's name in it, for the folder's
  // making and for the file's), making the folder and flushing the one that holds it, creating
  // the hidden file, its two writes (one a picture), the flush, the close, the rename and the
  // flush of "cars".
  ASSERT_EQ(calls, 13);

  int reported = 0;
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("host call " + std::to_string(n) + " of saving fails");
    fs::remove_all(folder / "cars");
    const test::ScenarioResult kept = SaveFailingAt(folder.path(), n, Chain());
    ASSERT_FALSE(kept.childCrashed);
    if (kept.exitCode == 0) {
      // Only a listing fails unseen: the folder is taken as named and the car is saved.
      EXPECT_EQ(kept.output, "");
      EXPECT_EQ(kept.errors, "");
      EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "KEEP.mat"), drawing);
      continue;
    }
    ++reported;
    EXPECT_EQ(test::RunTimeReport(kept.output), kept.exitCode) << kept.output;
    // The last call flushes "cars" after the car took its name: it is there, not known to be on
    // the disk.
    if (n == calls) {
      EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "KEEP.mat"), drawing);
    } else {
      EXPECT_FALSE(fs::exists(folder / "cars" / "KEEP.mat"));
    }
    const auto line = test::FullMatch(kept.errors, kKept);
    ASSERT_TRUE(line) << kept.errors;
    EXPECT_EQ((*line)[3], "");
    const fs::path rescued = (*line)[1];
    EXPECT_EQ(rescued.parent_path(), test::DataRescueFolder());
    EXPECT_EQ(test::ReadFileBytes(rescued), drawing);

    // Keeping it fails too, in every place: the same report and code, and the line says so.
    fs::remove_all(folder / "cars");
    const test::ScenarioResult lost = SaveFailingAt(folder.path(), n, nowhere);
    ASSERT_FALSE(lost.childCrashed);
    EXPECT_EQ(lost.output, kept.output);
    EXPECT_EQ(lost.exitCode, kept.exitCode);
    EXPECT_EQ(lost.errors,
              "quardovin: keeping the drawing failed too (" + RescueIn(nowhere.dataHome) +
                  ": Not a directory; " + RuntimeIn(nowhere.runtimeHome) +
                  UsersFolderIn(nowhere.temporary) + ": Not a directory; " +
                  fs::canonical(folder.path()).generic_string() + ": No space left on device)\n");
    const std::set<std::string> ours{"calls", "cars", "plain"};
    for (const auto& entry : fs::directory_iterator(folder.path()))
      EXPECT_EQ(ours.count(entry.path().filename().string()), 1u)
          << "left in the working folder: " << entry.path();
  }
  // Making the folder and its flush, creating, both writes, the flush, the close, the rename
  // and the flush of "cars".
  EXPECT_EQ(reported, 9);
}

#ifndef _WIN32  // the runtime folder, /dev/null and links; the Windows chain's own below
// A full disk holding the cars and the home folder (the usual case), a data folder that is a
// dangling link, /dev/null or too long a path: the next place of the chain takes the drawing,
// and the line says which and why the ones before did not.
TEST(FailedSave, EachPlaceOfTheChainInTurn) {
  test::TempFolder folder;
  test::WriteFileBytes(folder / "plain", {1});
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  const std::string data = test::DataHome().string(), runtime = test::RuntimeHome().string(),
                    temporary = test::TemporaryHome().string();
  const std::string rescueFolder = data + "/quardovin/rescue";
  const std::string plainData = (folder / "plain" / "data").string();
  const std::string plainRun = (folder / "plain" / "run").string();
  const std::string plainTmp = (folder / "plain" / "tmp").string();
  const std::string tooLong = "/" + std::string(300, 'x');
  const std::string working = fs::canonical(folder.path()).string();
  fs::create_directories(rescueFolder);  // where the full disk's refusal is made
  struct Case {
    const char* what;
    Chain chain;
    std::string where;  // the folder that takes it; empty: none
    std::string line;   // the line after the file's path, or the whole line when none takes it
  } cases[] = {
      {"the data folder", Chain(), rescueFolder, ""},
      {"a full disk",
       {data, runtime, temporary, {rescueFolder}},
       runtime + "/quardovin",
       ", in memory until you log out (not in " + rescueFolder + ": No space left on device)"},
      {"a dangling link",
       {(folder / "dangling").string(), runtime, temporary, {}},
       runtime + "/quardovin",
       ", in memory until you log out (not in " + (folder / "dangling").string() +
           "/quardovin/rescue: No such file or directory)"},
      {"/dev/null",
       {"/dev/null", runtime, temporary, {}},
       runtime + "/quardovin",
       ", in memory until you log out (not in /dev/null/quardovin/rescue: Not a directory)"},
      {"too long a path",
       {tooLong, runtime, temporary, {}},
       runtime + "/quardovin",
       ", in memory until you log out (not in " + tooLong +
           "/quardovin/rescue: File name too long)"},
      {"no runtime folder either",
       {plainData, plainRun, temporary, {}},
       UsersFolderIn(temporary),
       ", in the temporary folder, which the system may empty when it starts again (not in " +
           plainData + "/quardovin/rescue: Not a directory; " + plainRun +
           "/quardovin: Not a directory)"},
      {"no temporary folder either",
       {plainData, plainRun, plainTmp, {}},
       working,
       ", in the working folder (not in " + plainData + "/quardovin/rescue: Not a directory; " +
           plainRun + "/quardovin: Not a directory; " + UsersFolderIn(plainTmp) +
           ": Not a directory)"},
      {"nowhere",
       {plainData, plainRun, plainTmp, {"."}},
       "",
       "quardovin: keeping the drawing failed too (" + plainData +
           "/quardovin/rescue: Not a directory; " + plainRun + "/quardovin: Not a directory; " +
           UsersFolderIn(plainTmp) + ": Not a directory; " + working +
           ": No space left on device)\n"},
  };
  // The disk fills at the first write of the car: 101.
  constexpr int kFirstWrite = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "cars");
    const test::ScenarioResult result = SaveFailingAt(folder.path(), kFirstWrite, c.chain, ENOSPC);
    ASSERT_FALSE(result.childCrashed);
    EXPECT_EQ(result.exitCode, 101);
    EXPECT_EQ(test::RunTimeReport(result.output), 101) << result.output;
    if (c.where.empty()) {
      EXPECT_EQ(result.errors, c.line);
      continue;
    }
    const auto line = test::FullMatch(result.errors, kKept);
    ASSERT_TRUE(line) << result.errors;
    const fs::path rescued = (*line)[1];
    EXPECT_EQ(rescued.parent_path().string(), c.where);
    EXPECT_EQ((*line)[3], c.line);
    EXPECT_EQ(test::ReadFileBytes(rescued), test::ShownCar(result.frames.at(0)));
    fs::remove(rescued);
  }
}

#endif

}  // namespace
