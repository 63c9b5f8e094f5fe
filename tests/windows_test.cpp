// What the Windows side of os/ adds: the reserved device names refused as DOS refused them, files
// in binary, long and UTF-16 names, the replace and no-replace renames, the processes, the known
// folders and the program's own folders in them. Built for Windows alone (run under wine).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hosts/window/window_settings.h"
#include "os/atomic_file.h"
#include "os/command_files.h"
#include "os/current_folder.h"
#include "os/file_calls.h"
#include "os/file_faults.h"
#include "os/file_info.h"
#include "os/home_folder.h"
#include "os/local_time.h"
#include "os/process.h"
#include "os/rescue_files.h"
#include "os/system_paths.h"
#include "os/user_folders.h"
#include "pc/dos.h"
#include "pc/dos_system.h"
#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(WindowsNames, ADevicesNameInAnyFolderWithAnyExtension) {
  const struct {
    const char* path;
    bool device;
  } cases[] = {
      {"CON", true},
      {"con", true},
      {"Con.mat", true},
      {"cars/CON.mat", true},
      {"cars\\nul.txt", true},
      {"C:\\x\\AUX", true},
      {"PRN.a.b", true},
      {"COM1", true},
      {"com9.MAT", true},
      {"LPT1", true},
      {"lpt9.x", true},
      {"CON .mat", true},  // spaces dropped
      {"NUL:", true},
      {"COM\xC2\xB9", true},
      {"cars/LPT\xC2\xB3.mat", true},
      {"CONS", false},
      {"ICON.mat", false},
      {"COM", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"NULL.mat", false},
      {"cars/CONX.mat", false},
      {"CON/x.mat", false},          // a folder's
      {"\\\\?\\C:\\x\\CON", false},  // a literal name
      {"", false},
      {"cars/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(os::IsDeviceName(c.path), c.device) << c.path;
}

TEST(WindowsNames, TheFolderOfAPathPartedByEitherSlash) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"CAR.MAT", ""},           {"cars/CAR.MAT", "cars"}, {"cars\\CAR.MAT", "cars"},
      {"a\\b/c.png", "a\\b"},    {"C:\\x.png", "C:\\"},    {"C:/x.png", "C:/"},
      {"C:x.png", "C:."},        {"\\x.png", "\\"},        {"/x.png", "/"},
      {"D:\\a\\b.png", "D:\\a"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::FolderOf(c.path), c.folder) << c.path;
}

// Absolute: a drive and a separator, or a share; shown to people with "\" alone.
TEST(WindowsNames, AbsolutePathsAndPathsAsPeopleReadThem) {
  const struct {
    const char* path;
    bool absolute;
    const char* shown;
  } cases[] = {
      {"C:/Users/me/cars", true, "C:\\Users\\me\\cars"},
      {"C:\\Users\\me", true, "C:\\Users\\me"},
      {"//server/share/cars", true, "\\\\server\\share\\cars"},
      {"\\\\server\\share", true, "\\\\server\\share"},
      {"C:cars", false, "C:cars"},
      {"/cars", false, "\\cars"},
      {"cars/CAR1.mat", false, "cars\\CAR1.mat"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::IsAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_EQ(os::PathForPeople(c.path), c.shown) << c.path;
  }
}

// A machine in a fresh folder with "cars", as the program finds it.
class WindowsDosTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    os::faults::Reset();
    FileMode = 2;
    fs::create_directory("cars");
  }
  void TearDown() override {
    os::faults::Reset();
    os::faults::WatchPaths(nullptr);
    MachineTest::TearDown();
  }
  static std::vector<std::string> Search(std::string_view pattern) {
    std::vector<std::string> names;
    SearchRec rec;
    FindFirst(pattern, Archive, rec);
    while (DosError == 0) {
      names.push_back(rec.name.Str());
      FindNext(rec);
    }
    return names;
  }
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

// A car named like a device: DOS would have opened the device for the file's bytes (a console
// waiting for keys, a printer). The program refuses it as it refuses any name that is no file,
// with 5 (access denied), at the create, before anything is made or any device opened.
TEST_F(WindowsDosTest, ADevicesNameIsRefusedAtTheCreateAndNeverOpened) {
  using Record = std::array<uint8_t, 5>;
  for (const char* name : {"cars\\CON.mat", "cars\\con.MAT", "cars\\NUL.mat", "cars\\PRN.mat",
                           "cars\\AUX.mat", "cars\\COM1.mat", "cars\\LPT9.mat", "NUL"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> named;
    os::faults::WatchPaths([&](os::Call, std::string_view path) { named.emplace_back(path); });
    File<Record> f;
    Assign(f, name);
    host.output.clear();
    EXPECT_EQ(EndCode([&] { Rewrite(f); }), 5);
    EXPECT_TRUE(std::none_of(named.begin(), named.end(), [](const std::string& path) {
      return os::IsDeviceName(path);
    })) << "a file call named the device";
    EXPECT_EQ(EndCode([&] { Reset(f); }), 5);  // refused by the Windows side, not opened
    os::faults::WatchPaths(nullptr);
    EXPECT_TRUE(Names("cars").empty());
    SearchRec rec;
    FindFirst(name, Archive, rec);
    EXPECT_NE(DosError, 0) << "the search reports it";
  }
  // Names that only look like one are files.
  for (const char* name : {"cars\\CONS.mat", "cars\\COM10.mat", "cars\\NULL.mat"}) {
    SCOPED_TRACE(name);
    File<Record> f;
    Assign(f, name);
    Rewrite(f);
    Write(f, Record{1, 2, 3, 4, 5});
    Close(f);
  }
  EXPECT_EQ(Names("cars"), (std::vector<std::string>{"COM10.mat", "CONS.mat", "NULL.mat"}));
}

// A file that has a device's name after all (made under its literal \\?\ name, as another system
// may leave it) is not reported: opening it would open the device.
TEST_F(WindowsDosTest, TheSearchNeverReportsADevicesName) {
  for (const char* name : {"AUX.MAT", "CON.MAT", "nul.mat", "COM3.MAT"})
    test::WriteFileBytes(test::LiteralPath(folder / "cars" / name), Bytes(450, 1));
  test::WriteFileBytes(folder / "cars" / "B.MAT", Bytes(450, 2));
  EXPECT_EQ(Search("cars\\*.MAT"), std::vector<std::string>{"B.MAT"});
  EXPECT_EQ(Search("cars\\AUX.MAT"), std::vector<std::string>{});
}

// Every byte as it is: a text mode would write colour 10 (LF) as CR LF and end a read at 26.
TEST_F(WindowsDosTest, RecordsAreBinaryAColourTenStaysOneByte) {
  using Record = std::array<uint8_t, 6>;
  const Record written = {10, 13, 26, 0, 10, 10};
  File<Record> f;
  Assign(f, "cars\\BYTES.MAT");
  Rewrite(f);
  Write(f, written);
  Write(f, written);
  Close(f);
  const Bytes onDisk = test::ReadFileBytes(folder / "cars" / "BYTES.MAT");
  ASSERT_EQ(onDisk.size(), 12u);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), onDisk.begin()));
  Record read{};
  Reset(f);
  Read(f, read);
  EXPECT_EQ(read, written);
  Read(f, read);
  EXPECT_EQ(read, written);
  Close(f);
}

class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { os::faults::Reset(); }
  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

TEST_F(WindowsFilesTest, NamesGoToWindowsInUtf16) {
  const std::string name = "caf\xC3\xA9-\xC3\xBC-\xE2\x82\xAC.mat";  // café-ü-€.mat
  ASSERT_EQ(os::WriteWhole(name, Bytes{1, 2, 3}), os::WriteFailure::kNone);
  EXPECT_TRUE(fs::exists(folder.path() / fs::path(L"caf\u00e9-\u00fc-\u20ac.mat")));
  std::vector<std::string> names;
  ASSERT_TRUE(os::ListFolder("", names));
  EXPECT_EQ(names, std::vector<std::string>{name});
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(os::ReadFileStart(name, 100, bytes, error)) << error;
  EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
  // Bytes that are no UTF-8 name nothing on Windows.
  errno = 0;
  EXPECT_EQ(os::CreateNew("bad\xFF.mat"), os::kNoFile);
  EXPECT_EQ(errno, EILSEQ);
}

// Past MAX_PATH (260) the calls take the \\?\ prefix: a folder tree deeper than that works.
TEST_F(WindowsFilesTest, PathsLongerThanMaxPathWork) {
  std::string path = folder.path().generic_string();
  for (int depth = 0; path.size() < 400; ++depth) {
    path += "/folder-of-a-long-name-" + std::to_string(depth);
    ASSERT_EQ(os::MakeFolder(path, os::FolderFor::kOwner), 0) << path.size() << ": " << errno;
  }
  const std::string car = path + "/CAR1.MAT";
  ASSERT_GT(car.size(), 400u);
  ASSERT_EQ(os::WriteWhole(car, Bytes(450, 7)), os::WriteFailure::kNone);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(os::ReadFileStart(car, 1000, bytes, error)) << error;
  EXPECT_EQ(bytes, Bytes(450, 7));
  std::vector<std::string> names;
  ASSERT_TRUE(os::ListFolder(path, names));
  EXPECT_EQ(names, std::vector<std::string>{"CAR1.MAT"});
  EXPECT_EQ(os::Look(car).kind, os::Kind::kFile);
  EXPECT_EQ(os::Look(car).size, 450);
  EXPECT_EQ(os::Rename(car, path + "/CAR2.MAT"), 0);
  EXPECT_EQ(os::Remove(path + "/CAR2.MAT"), 0);
  EXPECT_FALSE(os::LookAtName(path + "/CAR2.MAT").Exists());
  // Taken away here, under the prefix: std::filesystem stops at MAX_PATH.
  for (std::string part = path; part.size() > folder.path().generic_string().size();
       part = os::FolderOf(part))
    EXPECT_TRUE(RemoveDirectoryW(test::LiteralPath(part).wstring().c_str())) << part;
}

TEST_F(WindowsFilesTest, RenamesReplaceOrRefuseInOneStep) {
  test::WriteFileBytes("OLD", {1});
  test::WriteFileBytes("NEW", {2});
  test::WriteFileBytes("OTHER", {3});
  // MoveFileExW without MOVEFILE_REPLACE_EXISTING: a taken name fails, both stay.
  EXPECT_EQ(os::RenameNoReplace("NEW", "OLD"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test::ReadFileBytes("OLD"), Bytes{1});
  EXPECT_EQ(test::ReadFileBytes("NEW"), Bytes{2});
  EXPECT_EQ(os::RenameNoReplace("NEW", "FREE"), 0);
  EXPECT_EQ(test::ReadFileBytes("FREE"), Bytes{2});
  // With it, where rename() would fail on Windows: over the file.
  EXPECT_EQ(os::Rename("FREE", "OLD"), 0);
  EXPECT_EQ(test::ReadFileBytes("OLD"), Bytes{2});
  EXPECT_FALSE(fs::exists("FREE"));
  // A file another program holds open without sharing it stays: access denied (DOS's 5).
  const HANDLE held = CreateFileW(L"OLD", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(os::Rename("OTHER", "OLD"), -1);
  EXPECT_EQ(errno, EACCES);
  CloseHandle(held);
  EXPECT_EQ(test::ReadFileBytes("OLD"), Bytes{2});
  // Held only for a moment, as a virus scanner or a reader holds it: the replace waits for it.
  const HANDLE moment = CreateFileW(L"OLD", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(moment, INVALID_HANDLE_VALUE);
  std::thread letGo([moment] {
    Sleep(100);
    CloseHandle(moment);
  });
  EXPECT_EQ(os::Rename("OTHER", "OLD"), 0) << errno;
  letGo.join();
  EXPECT_EQ(test::ReadFileBytes("OLD"), Bytes{3});
  test::WriteFileBytes("OTHER", {3});
  EXPECT_EQ(os::Rename("OTHER", "OLD"), 0);
  EXPECT_EQ(test::ReadFileBytes("OLD"), Bytes{3});
  // A hard link, and a link's name taken.
  EXPECT_EQ(os::Link("OLD", "SECOND"), 0);
  EXPECT_EQ(test::ReadFileBytes("SECOND"), Bytes{3});
  EXPECT_EQ(os::Link("OLD", "SECOND"), -1);
  EXPECT_EQ(errno, EEXIST);
}

// A file whose name starts with a dot is hidden from Explorer, as from ls: the save's and the
// journal's temporaries; the file they become is shown again, whichever way it is put in place.
TEST_F(WindowsFilesTest, DotFilesAreHiddenAndWhatTheyBecomeIsNot) {
  const auto hidden = [](const std::string& path) {
    const DWORD attributes = GetFileAttributesW(fs::path(path).wstring().c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  };
  for (const os::Replace replace : {os::Replace::kAlways, os::Replace::kNever}) {
    const std::string target = replace == os::Replace::kAlways ? "CAR1.MAT" : "CAR2.MAT";
    os::HiddenFile file;
    ASSERT_TRUE(os::CreateBeside(target, "tmp", file));
    EXPECT_TRUE(file.path.find("/.quardovin-") != std::string::npos ||
                file.path.starts_with(".quardovin-"))
        << file.path;
    EXPECT_TRUE(hidden(file.path)) << file.path;
    ASSERT_TRUE(os::WriteAll(file.fd, Bytes(450, 3)));
    ASSERT_EQ(os::Commit(file, replace), os::CommitFailure::kNone);
    EXPECT_FALSE(hidden(target)) << target;
    EXPECT_EQ(test::ReadFileBytes(target), Bytes(450, 3));
  }
  const os::Fd plain = os::CreateNew("PLAIN.MAT");
  ASSERT_NE(plain, os::kNoFile);
  os::Close(plain);
  EXPECT_FALSE(hidden("PLAIN.MAT"));
}

TEST_F(WindowsFilesTest, LooksTellFilesFoldersDevicesAndTheMissing) {
  test::WriteFileBytes("FILE", Bytes(17, 1));
  fs::create_directory("DIR");
  const os::FileInfo file = os::Look("FILE");
  EXPECT_EQ(file.kind, os::Kind::kFile);
  EXPECT_EQ(file.size, 17);
  EXPECT_TRUE(file.ours);
  EXPECT_NE(file.node, 0u);
  EXPECT_EQ(os::Look("DIR").kind, os::Kind::kFolder);
  EXPECT_TRUE(os::IsFolder(""));
  EXPECT_EQ(os::Look("NUL").kind, os::Kind::kCharDevice);
  EXPECT_EQ(os::Look("DIR\\con.txt").kind, os::Kind::kCharDevice);
  EXPECT_EQ(os::Look("\\\\.\\pipe\\none").kind, os::Kind::kFifo);
  errno = 0;
  EXPECT_EQ(os::Look("MISSING").kind, os::Kind::kMissing);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(os::Look("FILE\\x").kind, os::Kind::kMissing);
  // Two names of one file are one file.
  ASSERT_EQ(os::Link("FILE", "LINKED"), 0);
  EXPECT_EQ(os::Look("LINKED").node, file.node);
  EXPECT_EQ(os::Look("LINKED").device, file.device);
  const os::Fd fd = os::Open("FILE", os::Access::kRead);
  EXPECT_EQ(os::LookAtOpen(fd).kind, os::Kind::kFile);
  EXPECT_EQ(os::LookAtOpen(fd).node, file.node);
  os::Close(fd);
  // A folder opens for reading, to be told apart; a plain file below a file is no folder.
  const os::Fd dir = os::Open("DIR", os::Access::kRead);
  ASSERT_NE(dir, os::kNoFile);
  EXPECT_EQ(os::LookAtOpen(dir).kind, os::Kind::kFolder);
  os::Close(dir);
  EXPECT_EQ(os::MakeFolder("FILE\\sub", os::FolderFor::kAnyone), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(os::MakeFolder("DIR", os::FolderFor::kAnyone), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST(WindowsProcess, ProcessesMachineHomeAndTime) {
  EXPECT_EQ(os::ProcessId(), static_cast<long>(GetCurrentProcessId()));
  EXPECT_TRUE(os::ProcessRuns(os::ProcessId()));
  {
    const test::LiveProcess live;
    EXPECT_TRUE(os::ProcessRuns(live.pid()));
  }
  EXPECT_FALSE(os::ProcessRuns(test::EndedProcessId()));
  EXPECT_FALSE(os::MachineName().empty());
  const std::string home = os::HomeFolder();
  EXPECT_TRUE(home.size() > 3 && home[1] == ':' && home[2] == '/') << home;
  EXPECT_EQ(home.find('\\'), std::string::npos) << home;
  std::tm local{};
  EXPECT_TRUE(os::LocalTime(86400 * 365, local));
  EXPECT_EQ(local.tm_year, 71 - (local.tm_mon == 11 ? 1 : 0));
}

// The folder's name is asked for again (wine keeps the name it was opened under, so a rename
// meanwhile is not shown here).
TEST(WindowsProcess, AHeldFolderIsReturnedTo) {
  test::TempFolder folder;
  fs::create_directory(folder / "held");
  fs::create_directory(folder / "other");
  const test::InFolder inside(folder / "held");
  const os::Fd held = os::HoldCurrentFolder();
  ASSERT_NE(held, os::kNoFile);
  ASSERT_TRUE(os::ChangeFolder("..\\other"));
  EXPECT_EQ(fs::current_path(), folder / "other");
  ASSERT_TRUE(os::ReturnToFolder(held));
  EXPECT_EQ(fs::current_path(), folder / "held");
  EXPECT_FALSE(os::ChangeFolder("..\\missing"));
  EXPECT_EQ(errno, ENOENT);
}

// The user's folders: %APPDATA% and %LOCALAPPDATA% when they are absolute (as Windows sets them),
// else the known folders; the Pictures known folder for screenshots.
TEST(WindowsUserFolders, SettingsRescueAndPicturesLiveInTheKnownFolders) {
  test::TempFolder folder;
  const std::string roaming = (folder / "Roaming").string(), local = (folder / "Local").string();
  {
    const test::ScopedEnvironment appData("APPDATA", roaming.c_str());
    const test::ScopedEnvironment localAppData("LOCALAPPDATA", local.c_str());
    const std::string settings = fs::path(roaming).generic_string() + "/Quardovin";
    EXPECT_EQ(os::ConfigHome(), fs::path(roaming).generic_string());
    EXPECT_EQ(os::SettingsFolder(), settings);
    EXPECT_EQ(pc::WindowSettingsPath(), settings + "/window");
    EXPECT_EQ(os::RescueFolder(), fs::path(local).generic_string() + "/Quardovin/rescue");
    std::string error;
    fs::create_directory(roaming);
    ASSERT_TRUE(pc::SaveWindowSettings(pc::WindowSettingsPath(), {1280, 960, false}, error))
        << error;
    EXPECT_TRUE(fs::is_regular_file(folder / "Roaming" / "Quardovin" / "window"));
  }
  // Unset or not absolute: the known folders themselves.
  const auto known = [](REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::string found;
    if (SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK)
      found = fs::path(path).generic_string();
    CoTaskMemFree(path);
    return found;
  };
  for (const char* value : {static_cast<const char*>(nullptr), "relative"}) {
    const test::ScopedEnvironment appData("APPDATA", value);
    const test::ScopedEnvironment localAppData("LOCALAPPDATA", value);
    EXPECT_EQ(os::ConfigHome(), known(FOLDERID_RoamingAppData));
    EXPECT_EQ(os::RescueFolder(), known(FOLDERID_LocalAppData) + "/Quardovin/rescue");
  }
  ASSERT_FALSE(known(FOLDERID_Pictures).empty());
  EXPECT_EQ(os::PicturesFolder(),
            fs::is_directory(known(FOLDERID_Pictures)) ? known(FOLDERID_Pictures) : std::string());
}

}  // namespace
