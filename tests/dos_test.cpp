// The DOS file services: names, path mapping, directory search, folders, record files, the
// error mapping and the run-time report of a failed file step.
#include "pc/dos.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "pc/dos_system.h"
#include "pc/folder_checks.h"
#include "pc/runtime.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using Record = std::array<uint8_t, 5>;

// A machine in a fresh current directory, with nothing injected.
class DosTest : public test::MachineTest {
 protected:
  // Injected faults and FileMode outlive a test, so both are set afresh; 2 makes Reset open for
  // reading and writing.
  void SetUp() override {
    MachineTest::SetUp();
    os::faults::Reset();
    FileMode = 2;
  }
  // A fault that a test armed but never reached is cleared first, so that it can't strike a file
  // call made afterwards.
  void TearDown() override {
    os::faults::Reset();
    MachineTest::TearDown();
  }

  // The names a search reports, in order.
  static std::vector<std::string> Search(std::string_view pattern, uint8_t attr) {
    std::vector<std::string> names;
    SearchRec rec;
    FindFirst(pattern, attr, rec);
    while (DosError == 0) {
      names.push_back(rec.name.Str());
      FindNext(rec);
    }
    // The loop stops at any error, so this tells a search that ran out of names (18) from one that
    // failed, such as 3 for a missing folder. A pattern that matches nothing also ends with 18 and
    // gives an empty list.
    EXPECT_EQ(DosError, 18);
    return names;
  }

  // The path goes to the host as written, without the DOS mapping, so a test decides the exact
  // case of the name on disk.
  static void Touch(const fs::path& path, std::string_view bytes = "") {
    test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }

  // Files left in the folder whose names start with a dot.
  static std::vector<std::string> HiddenFiles(const fs::path& folder) {
    // Rewrite keeps its unfinished output under such a name in the target's folder, so this list
    // shows whether one is in progress or was left behind.
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().front() == '.')
        hidden.push_back(entry.path().filename().string());
    return hidden;
  }

  // The order matters: inFolder is built from folder's path, and since members are destroyed in
  // reverse, inFolder ends while folder still exists.
  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

// The cases fix the rule: a base of one to eight characters and, if there is a dot, an extension
// of one to three, with no second dot. Spaces, control characters, path separators, wildcards and
// bytes above 0x7E are refused.
TEST(DosNames, EightDotThreeNamesOfLegalCharacters) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"CAR1.MAT", true},
      {"a.mat", true},
      {"XYZ12345.MAT", true},
      {"NOEXT", true},
      {"A.B", true},
      {"!#$%&'()", true},
      {"-@^_`{}~.~{}", true},
      {"ABCDEFGHI.MAT", false},
      {"A.MATX", false},
      {"", false},
      {".MAT", false},
      {".hidden", false},
      {"A.", false},
      {"A.B.C", false},
      {"A B.MAT", false},
      {"A\\B.MAT", false},
      {"A/B", false},
      {"A\x01.MAT", false},
      {"CAF\xc3\xa9.MAT", false},
      {"\xe9.MAT", false},
      {"A+B.MAT", false},
      {"A,B", false},
      {"A;B", false},
      {"A=B", false},
      {"A[B]", false},
      {"A*B", false},
      {"A?B", false},
      {"A\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::IsDosName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(DosNames, PatternsMatchBaseAndExtensionSeparately) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"CAR1.MAT", "*.mat", true},
      {"CAR1.MAT", "*.MAT", true},
      {"CAR1.MAT", "car1.mat", true},
      {"CAR1.BAK", "*.mat", false},
      {"CAR1.MA", "*.mat", false},
      {"CAR1.MATE", "*.mat", false},
      {"CAR1", "*.mat", false},
      {"CAR1", "*", true},
      {"CAR1.MAT", "*", false},
      {"CAR1.MAT", "*.*", true},
      {"CAR1", "*.*", true},
      {"CAR1.MAT", "CAR?.MAT", true},
      {"CAR.MAT", "CAR?.MAT", true},
      {"CAR12.MAT", "CAR?.MAT", false},
      {"CAR1.MAT", "C*X.MAT", true},
      {"CAR1.MAT", "*.M?T", true},
      {"CARS", "cars", true},
      {"CARS", "car", false},
      {"ABCDEFGH.MAT", "ABCDEFGHI.MAT", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// The number depends on the step as well as on errno. ENOENT is 2 (file not found) at an open but
// 3 (path not found) at a create, where only the folder can be missing. EIO is 160 at a write, 161
// at a read and 162 at an open or a close.
TEST(DosErrors, SystemErrorsMapToDosNumbers) {
  using pc::IoStep;
  const struct {
    int error;
    IoStep step;
    int code;
  } cases[] = {
      {ENOENT, IoStep::kOpen, 2},         {ENOENT, IoStep::kCreate, 3},
      {ENOENT, IoStep::kMakeFolder, 3},   {ENOTDIR, IoStep::kOpen, 3},
      {ENAMETOOLONG, IoStep::kCreate, 3}, {ELOOP, IoStep::kOpen, 3},
      {EMFILE, IoStep::kOpen, 4},         {ENFILE, IoStep::kCreate, 4},
      {EACCES, IoStep::kOpen, 5},         {EPERM, IoStep::kCreate, 5},
      {EISDIR, IoStep::kOpen, 5},         {EEXIST, IoStep::kMakeFolder, 5},
      {ENXIO, IoStep::kOpen, 5},          {ENOSPC, IoStep::kWrite, 101},
#ifdef EDQUOT  // Windows has none
      {EDQUOT, IoStep::kWrite, 101},
#endif
      {ENOSPC, IoStep::kCreate, 101},     {EROFS, IoStep::kCreate, 150},
      {EROFS, IoStep::kMakeFolder, 150},  {EIO, IoStep::kWrite, 160},
      {EIO, IoStep::kRead, 161},          {EIO, IoStep::kOpen, 162},
      {EIO, IoStep::kClose, 162},         {EINVAL, IoStep::kRead, 162},
      {EBADF, IoStep::kClose, 162},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::DosErrorCode(c.error, c.step), c.code)
        << "errno " << c.error << " at step " << static_cast<int>(c.step);
}

// Each part of the path is looked up in its folder and replaced by the name found there, and both
// kinds of slash separate parts. The last case gives its length, 13 characters, the NUL and 11
// more, because a string_view made from the bare literal would stop at the NUL by itself.
TEST_F(DosTest, PathComponentsMatchWithoutRegardToCase) {
  fs::create_directory("Cars");
  Touch("Cars/car1.MAT");
  EXPECT_EQ(pc::SystemPath("cars\\CAR1.mat"), "Cars/car1.MAT");
  EXPECT_EQ(pc::SystemPath("CARS/Car1.Mat"), "Cars/car1.MAT");
  // Names that match nothing are used as written: that is how new files get their names.
  EXPECT_EQ(pc::SystemPath("cars\\NEWCAR.mat"), "Cars/NEWCAR.mat");
  EXPECT_EQ(pc::SystemPath("none\\X.mat"), "none/X.mat");
  // The parts "." and ".." stay in the path unresolved, while the names around them are still
  // matched.
  EXPECT_EQ(pc::SystemPath(".\\cars\\..\\CARS"), "./Cars/../Cars");
  // DOS ends a path at NUL: nothing after it reaches the host.
  EXPECT_EQ(pc::SystemPath(std::string_view("cars\\car1.mat\0/etc/passwd", 25)), "Cars/car1.MAT");
}

#ifndef _WIN32  // Windows' names fold alike themselves: no two of these can be there at once
TEST_F(DosTest, NamesFoldingToTheSameTakeTheFirstInByteOrder) {
  fs::create_directory("CAR1.MAT");  // "CAR1.MAT" < "Car1.mat" < "car1.mat"
  Touch("Car1.mat");
  Touch("car1.mat");
  EXPECT_EQ(pc::SystemPath("car1.mat"), "CAR1.MAT");
  // The search sees what the path names: a folder, so no plain file CAR1.MAT.
  EXPECT_EQ(Search("*.MAT", Archive), std::vector<std::string>{});
  // One entry, not three: the two plain files fold to a name that the folder has already taken.
  EXPECT_EQ(Search("*.MAT", Directory), std::vector<std::string>{"CAR1.MAT"});
}
#endif

// A file whose name isn't a DOS name is left out even where the pattern would fit: a.b.mat has two
// dots, abcdefghi.mat nine letters in its base. The order is that of the names in capitals, not
// the one in which the host lists them.
TEST_F(DosTest, SearchReportsOnlyDosNamesSortedInCapitals) {
  for (const char* name :
       {"zeta.mat", "A.MAT", "car1.mat", "XYZ12345.MAT", "abcdefghi.mat", "a b.mat",
        "caf\xc3\xa9.mat", "\xe9t\xe9.mat", "a\\b.mat", "a\x01.mat", "a\nb.mat", ".hidden.mat",
        ".MAT", "a.b.mat", "CAR1.BAK", "CAR1.MA", "CAR1.MATX", "NOEXT"})
    Touch(folder / name);
  EXPECT_EQ(Search("*.mat", Archive),
            (std::vector<std::string>{"A.MAT", "CAR1.MAT", "XYZ12345.MAT", "ZETA.MAT"}));
  // CAR1.MATX stays out even here: its extension of four letters is no DOS extension, so "*.*" is
  // never asked about it.
  EXPECT_EQ(Search("*.*", Archive),
            (std::vector<std::string>{"A.MAT", "CAR1.BAK", "CAR1.MA", "CAR1.MAT", "NOEXT",
                                      "XYZ12345.MAT", "ZETA.MAT"}));
}

#ifndef _WIN32  // FIFOs, sockets and /dev/null are POSIX's; windows_test.cpp has Windows' devices
TEST_F(DosTest, SearchReportsNoSpecialFilesOrDanglingLinks) {
  Touch("REAL.MAT", "x");
  ASSERT_EQ(mkfifo("FIFO.MAT", 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The name is relative because sun_path has room for only about a hundred bytes, which the full
  // path of a temporary folder could exceed.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "SOCK.MAT");
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A link is judged by what it leads to. This one reaches a device and the next one nothing, so
  // neither is reported, while LINK.MAT reaches a plain file and is.
  fs::create_symlink("/dev/null", "DEVICE.MAT");
  fs::create_symlink("nowhere", "DANGLING.MAT");
  fs::create_symlink("REAL.MAT", "LINK.MAT");
  fs::create_directory("SUB.MAT");
  EXPECT_EQ(Search("*.MAT", Archive), (std::vector<std::string>{"LINK.MAT", "REAL.MAT"}));
  // The Directory attribute adds the folders to the plain files; it doesn't replace them.
  EXPECT_EQ(Search("*.MAT", Directory),
            (std::vector<std::string>{"LINK.MAT", "REAL.MAT", "SUB.MAT"}));
  close(sock);
}
#endif

// A link is followed to a plain file or a folder wherever it leads: a folder of links into a
// shared collection works, and so does a folder that is a link itself.
TEST_F(DosTest, LinksReachPlainFilesWhereverTheyLead) {
  fs::create_directories("elsewhere/deeper");
  fs::create_directory("cars");
  // Each file's text is five bytes, the size of one Record, so the single Read below takes the
  // whole of it; a shorter text would end in error 100.
  Touch("OUTSIDE.MAT", "outer");
  Touch("elsewhere/THERE.MAT", "there");
  Touch("cars/REAL.MAT", "real.");
  fs::create_directory("cars/sub");
  Touch("cars/sub/DEEP.MAT", "deep.");
  fs::create_symlink("REAL.MAT", "cars/SAME.MAT");
  fs::create_symlink("sub/DEEP.MAT", "cars/DEEP.MAT");
  fs::create_symlink("../OUTSIDE.MAT", "cars/UP.MAT");
  fs::create_symlink((folder.path() / "OUTSIDE.MAT").string(), "cars/ABS.MAT");
  // A relative link counts from the folder that holds it. This one goes into cars/sub, two folders
  // up to the test's own folder, and from there to OUTSIDE.MAT.
  fs::create_symlink("sub/../../OUTSIDE.MAT", "cars/ROUND.MAT");
  fs::create_symlink("../elsewhere", "cars/AWAY");
  fs::create_symlink("elsewhere", "link");  // a folder that is a link to one beside it
  fs::create_symlink("../OUTSIDE.MAT", "elsewhere/BACK.MAT");
  EXPECT_EQ(Search("cars\\*.MAT", Archive),
            (std::vector<std::string>{"ABS.MAT", "DEEP.MAT", "REAL.MAT", "ROUND.MAT", "SAME.MAT",
                                      "UP.MAT"}));
  EXPECT_EQ(Search("link\\*.MAT", Archive), (std::vector<std::string>{"BACK.MAT", "THERE.MAT"}));
  EXPECT_EQ(Search("cars\\away\\*.MAT", Archive),
            (std::vector<std::string>{"BACK.MAT", "THERE.MAT"}));

  const struct {
    const char* name;
    std::string_view bytes;  // what the first record holds
  } opens[] = {
      {"cars\\same.mat", "real."}, {"cars\\deep.mat", "deep."},       {"link\\there.mat", "there"},
      {"cars\\up.mat", "outer"},   {"cars\\abs.mat", "outer"},        {"cars\\round.mat", "outer"},
      {"link\\back.mat", "outer"}, {"cars\\away\\back.mat", "outer"},
  };
  for (const auto& c : opens) {
    File<Record> f;
    FileMode = 0;
    Assign(f, c.name);
    Record record{};
    // EndCode gives -1 when the steps return normally and the error number when one of them ends
    // the program, so -1 means that open, read and close all worked.
    EXPECT_EQ(EndCode([&] {
                Reset(f);
                Read(f, record);
                Close(f);
              }),
              -1)
        << c.name;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
              c.bytes)
        << c.name;
  }
}

TEST_F(DosTest, SearchStepsSetDosErrorAndTheFoundEntry) {
  fs::create_directory("cars");
  Touch("cars/car1.mat", std::string(450, '\1'));
  SearchRec rec;
  FindFirst("CARS\\*.MAT", Archive, rec);
  EXPECT_EQ(DosError, 0);
  EXPECT_EQ(rec.name.Str(), "CAR1.MAT");
  EXPECT_EQ(rec.attr, Archive);
  EXPECT_EQ(rec.size, 450);
  FindNext(rec);
  EXPECT_EQ(DosError, 18);
  // A search that has run out stays so: asking once more gives 18 again and doesn't start over.
  FindNext(rec);
  EXPECT_EQ(DosError, 18);

  // A plain name that isn't found gives 2, a wildcard that matches nothing 18, and a folder part
  // that is missing or is itself a file 3. A folder counts as found only if the attribute includes
  // Directory, so "cars" with Archive gives 2.
  const struct {
    const char* path;
    uint8_t attr;
    int16_t error;
  } cases[] = {
      {"cars", Directory, 0},
      {"cars", Archive, 2},
      {"cars\\car1.mat", Archive, 0},
      {"cars\\car2.mat", Archive, 2},
      {"cars\\*.bak", Archive, 18},
      {"none\\*.mat", Archive, 3},
      {"cars\\car1.mat\\*.*", AnyFile, 3},
  };
  for (const auto& c : cases) {
    FindFirst(c.path, c.attr, rec);
    EXPECT_EQ(DosError, c.error) << c.path;
  }
}

TEST_F(DosTest, MkDirMakesFoldersAndTakesOneMadeMeanwhile) {
  MkDir("cars");
  EXPECT_TRUE(fs::is_directory("cars"));
  MkDir("CARS");  // already there: what was asked for
  // A run-time error would have written its report here, so empty output shows that neither call
  // failed.
  EXPECT_EQ(host.output, "");

  Touch("plain");
  EXPECT_EQ(EndCode([] { MkDir("plain"); }), 5);
  EXPECT_EQ(EndCode([] { MkDir("none\\sub"); }), 3);

  // Made by someone else between the test and the call: mkdir says EEXIST, the folder is there.
  os::faults::FailNextCall(os::Call::kMakeFolder, EEXIST);
  MkDir("cars");
  // Shows that the injected error was really met. Had MkDir returned before asking the host to
  // make the folder, the call above would prove nothing.
  EXPECT_EQ(os::faults::FailedCall(), os::Call::kMakeFolder);
  os::faults::FailNextCall(os::Call::kMakeFolder, EEXIST);
  // EEXIST is forgiven only when a folder is really there. Nothing is called "other", so the same
  // error now ends the program with 5.
  EXPECT_EQ(EndCode([] { MkDir("other"); }), 5);
  os::faults::FailNextCall(os::Call::kMakeFolder, EROFS);
  EXPECT_EQ(EndCode([] { MkDir("other"); }), 150);
}

TEST_F(DosTest, ResetOpensAsFileModeSaysAndNeverANonRegularFile) {
  Touch("DATA.BIN", "abcde");
  const struct {
    // FileMode decides both the access asked of the host and the state the file is in afterwards,
    // which in turn decides whether Read and Write are allowed.
    uint8_t mode;
    os::Access access;
    pc::FileState state;
  } cases[] = {
      {0, os::Access::kRead, pc::FileState::kInput},
      {1, os::Access::kWrite, pc::FileState::kOutput},
      {2, os::Access::kReadWrite, pc::FileState::kInOut},
  };
  for (const auto& c : cases) {
    File<Record> f;
    FileMode = c.mode;
    Assign(f, "data.bin");
    Reset(f);
    EXPECT_EQ(os::faults::LastOpenAccess(), c.access) << int(c.mode);
    EXPECT_EQ(f.State(), c.state);
    Close(f);
  }

#ifndef _WIN32
  ASSERT_EQ(mkfifo("PIPE.BIN", 0644), 0);  // a FIFO with no writer: open must not block
#endif
  fs::create_directory("SUB");
  fs::create_directory("cars");
  // 2 means that the folder is there but the file isn't, 3 that a part before the last is missing
  // or is no folder, and 5 that the name belongs to something other than a plain file.
  const struct {
    const char* name;
    int code;
  } failures[] = {
      {"missing.bin", 2},
      {"cars\\missing.mat", 2},
      {"none\\x.mat", 3},
      {"data.bin\\x", 3},
      {"sub", 5},
#ifdef _WIN32
      // Devices, never opened: CON would wait for the keyboard.
      {"nul", 5},
      {"cars\\con.mat", 5},
#else
      {"pipe.bin", 5},
#endif
  };
  for (const auto& c : failures) {
    // Both modes are tried because POSIX lets a folder be opened for reading and refuses it only
    // for writing; the result must be 5 either way.
    for (uint8_t mode : {0, 2}) {
      File<Record> f;
      FileMode = mode;
      Assign(f, c.name);
      host.output.clear();
      EXPECT_EQ(EndCode([&] { Reset(f); }), c.code) << c.name << " mode " << int(mode);
      // A failed Reset must leave the file closed, so that a later Read or Write gives 103 and
      // doesn't use a half-opened file.
      EXPECT_EQ(f.State(), pc::FileState::kClosed);
    }
  }
}

TEST_F(DosTest, UnassignedAndUnopenedFilesGiveTheirErrors) {
  File<Record> f;
  Record r{};
  // 102 says that the file was never given a name, 103 below that it isn't open. Reset and Rewrite
  // need the name first, the other calls an open file.
  EXPECT_EQ(EndCode([&] { Reset(f); }), 102);
  EXPECT_EQ(EndCode([&] { Rewrite(f); }), 102);
  EXPECT_EQ(EndCode([&] { Read(f, r); }), 103);
  EXPECT_EQ(EndCode([&] { Write(f, r); }), 103);
  EXPECT_EQ(EndCode([&] { Close(f); }), 103);

  Touch("DATA.BIN", "abcdeabcde");
  FileMode = 0;
  Assign(f, "DATA.BIN");
  Reset(f);
  EXPECT_EQ(EndCode([&] { Write(f, r); }), 5);  // opened for reading only
  Assign(f, "NEW.BIN");
  // FileMode was set to 0, reading only, above. It governs Reset; Rewrite makes its file for
  // writing all the same.
  Rewrite(f);
  EXPECT_EQ(EndCode([&] { Read(f, r); }), 5);  // made for writing only
  // The end discards the file that was being made.
  EXPECT_EQ(f.State(), pc::FileState::kClosed);
  EXPECT_FALSE(fs::exists("NEW.BIN"));
}

TEST_F(DosTest, ReadsTakeWholeRecordsAndRetryPartialTransfers) {
  Touch("DATA.BIN", "abcdefghijklm");  // two records and three bytes
  File<Record> f;
  Record r{};
  Assign(f, "DATA.BIN");
  Reset(f);
  os::faults::FailNextCall(os::Call::kRead, EINTR);  // an interrupted read is made again
  Read(f, r);
  EXPECT_EQ(std::string(r.begin(), r.end()), "abcde");
  os::faults::ShortenCall(1, 2);  // a read that delivers part of a record is continued
  Read(f, r);
  EXPECT_EQ(std::string(r.begin(), r.end()), "fghij");
  EXPECT_EQ(EndCode([&] { Read(f, r); }), 100);  // three bytes are not a record
  // The failed read leaves the record as it was: the last bytes, "klm", are not copied into it.
  EXPECT_EQ(std::string(r.begin(), r.end()), "fghij");

  // Starts again at the first record, where a whole one is waiting, so only the injected EIO can
  // make this read fail, and with 161 instead of 100.
  Reset(f);
  os::faults::FailNextCall(os::Call::kRead, EIO);
  EXPECT_EQ(EndCode([&] { Read(f, r); }), 161);
}

TEST_F(DosTest, RewriteReplacesTheTargetOnlyWhenClosed) {
  Touch("OLD.BIN", "0123456789012345");
  File<Record> f;
  const Record r = {1, 2, 3, 4, 5};
  Assign(f, "old.bin");
  // Rewrite opens a hidden file in the target's folder, Write fills that one, and Close renames it
  // over the target. Until then the old contents stay readable.
  Rewrite(f);
  os::faults::FailNextCall(os::Call::kWrite, EINTR);
  Write(f, r);
  os::faults::ShortenCall(1, 3);
  Write(f, r);
  EXPECT_EQ(test::ReadFileBytes("OLD.BIN").size(), 16u);  // untouched while being written
  EXPECT_EQ(HiddenFiles(folder.path()).size(), 1u);
  Close(f);
  // Two records of five bytes: the interrupted write and the shortened one were both completed
  // with nothing lost or repeated, and no tail of the old 16 bytes is left.
  EXPECT_EQ(test::ReadFileBytes("OLD.BIN"), (std::vector<uint8_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(HiddenFiles(folder.path()).empty());
  // The existing name was kept (a listing tells, where names fold alike).
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"OLD.BIN"});
}

TEST_F(DosTest, RewriteReplacesALinkAndRefusesAFolder) {
  Touch("PRECIOUS", "keep");
  File<Record> f;
#ifndef _WIN32  // no links under wine (tests/README.md)
  fs::create_symlink("PRECIOUS", "LINK.BIN");
  const Record r = {9, 9, 9, 9, 9};
  Assign(f, "LINK.BIN");
  Rewrite(f);
  Write(f, r);
  Close(f);
  // Reset follows a link, but Rewrite doesn't write through one: the rename puts the new file in
  // the link's place, and the file it led to keeps its text.
  EXPECT_FALSE(fs::is_symlink("LINK.BIN"));
  EXPECT_EQ(test::ReadFileBytes("LINK.BIN"), std::vector<uint8_t>(5, 9));
  EXPECT_EQ(test::ReadFileBytes("PRECIOUS"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
#endif

  fs::create_directory("FOLDER.BIN");
  Assign(f, "folder.bin");
  // The folder is refused at Rewrite, before any record is written, and not first at Close, when
  // the program would believe its data stored.
  EXPECT_EQ(EndCode([&] { Rewrite(f); }), 5);
  Assign(f, "none\\x.bin");
  EXPECT_EQ(EndCode([&] { Rewrite(f); }), 3);
  // A plain file used as a folder gives 3, just as a missing folder does.
  Assign(f, "PRECIOUS\\x.bin");
  EXPECT_EQ(EndCode([&] { Rewrite(f); }), 3);
  EXPECT_TRUE(HiddenFiles(folder.path()).empty());
}

TEST_F(DosTest, AFailedRewrittenFileLeavesTheTargetAndNoHiddenFile) {
  // Sixteen sevens differ in both length and value from the five zero bytes the test writes, so a
  // target that was replaced or cut short can't pass for the old one.
  const std::vector<uint8_t> old(16, 7);
  const struct {
    os::Call call;
    int error;
    int code;
  } cases[] = {
      {os::Call::kOpen, EACCES, 5},    {os::Call::kOpen, EMFILE, 4},
      {os::Call::kOpen, EROFS, 150},   {os::Call::kOpen, ENOSPC, 101},
      {os::Call::kWrite, ENOSPC, 101},
#ifdef EDQUOT  // Windows has none
      {os::Call::kWrite, EDQUOT, 101},
#endif
      {os::Call::kWrite, EIO, 160},    {os::Call::kWrite, EROFS, 150},
      {os::Call::kFlush, EIO, 160},    {os::Call::kFlush, ENOSPC, 101},
      {os::Call::kClose, EIO, 162},    {os::Call::kRename, EACCES, 5},
      {os::Call::kRename, EIO, 162},   {os::Call::kRename, ENOENT, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(os::CallName(c.call)) + " errno " + std::to_string(c.error));
    // The old file is written anew for each case, so that damage done in one can't make the next
    // fail too.
    test::WriteFileBytes("OLD.BIN", old);
    os::faults::FailNextCall(c.call, c.error);
    File<Record> f;
    const Record r{};
    // All four steps run under one EndCode because the injected call decides where the sequence
    // stops, anywhere from the opening of the hidden file to the rename in Close.
    const int code = EndCode([&] {
      Assign(f, "OLD.BIN");
      Rewrite(f);
      Write(f, r);
      Close(f);
    });
    EXPECT_EQ(os::faults::FailedCall(), c.call);
    EXPECT_EQ(code, c.code);
    // Whichever call failed, the old file is whole, the hidden one is gone and the File is closed;
    // the three checks from here on hold for every case.
    EXPECT_EQ(test::ReadFileBytes("OLD.BIN"), old);
    EXPECT_TRUE(HiddenFiles(folder.path()).empty());
    EXPECT_EQ(f.State(), pc::FileState::kClosed);
  }
}

TEST_F(DosTest, AProgramEndDiscardsAnUncommittedFile) {
  File<Record> f;
  Assign(f, "NEW.BIN");
  Rewrite(f);
  Write(f, Record{});
  ASSERT_EQ(HiddenFiles(folder.path()).size(), 1u);
  // Even an orderly end with code 0 throws the new file away: only Close puts it in place, so a
  // program must close what it wants to keep.
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_TRUE(HiddenFiles(folder.path()).empty());
  EXPECT_FALSE(fs::exists("NEW.BIN"));
  EXPECT_EQ(f.State(), pc::FileState::kClosed);
  // The end has closed the File, so a late Close can't bring the discarded data back and gives
  // 103, as for a file never opened.
  EXPECT_EQ(EndCode([&] { Close(f); }), 103);
}

TEST_F(DosTest, FolderProbeLeavesNothingAndReportsWhyItFails) {
  fs::create_directory("cars");
  // The check has no result to test: it returns if the folder takes a new file and ends the
  // program if not. It finds out by really opening a file there, which the faults below make fail
  // at its open and at its close.
  CheckFolderWritable("CARS");
  CheckFolderWritable(".");
  EXPECT_TRUE(HiddenFiles(folder / "cars").empty());
  EXPECT_TRUE(HiddenFiles(folder.path()).empty());

  Touch("plain");
  // A plain file and a missing name both give 3, since neither is a folder that could hold a file.
  EXPECT_EQ(EndCode([] { CheckFolderWritable("plain"); }), 3);
  EXPECT_EQ(EndCode([] { CheckFolderWritable("none"); }), 3);
  // The first entry names std::pair so that the list has an element type; the braces after it are
  // converted to that type.
  for (auto [error, code] : {std::pair{EACCES, 5}, {EPERM, 5}, {EROFS, 150}, {ENOSPC, 101}}) {
    os::faults::FailNextCall(os::Call::kOpen, error);
    EXPECT_EQ(EndCode([] { CheckFolderWritable("cars"); }), code) << error;
    EXPECT_EQ(os::faults::FailedCall(), os::Call::kOpen);
  }
  os::faults::FailNextCall(os::Call::kClose, EIO);
  EXPECT_EQ(EndCode([] { CheckFolderWritable("cars"); }), 162);
  // The probe's file must be gone even when closing it is what failed.
  EXPECT_TRUE(HiddenFiles(folder / "cars").empty());
}

TEST_F(DosTest, AFolderCanBeMadeOnlyWhereNothingButAFolderHoldsItsName) {
  fs::create_directory("dir");
  fs::create_directory("elsewhere");
#ifndef _WIN32  // no links under wine, no FIFOs on Windows
  fs::create_symlink("elsewhere", "linked");
  fs::create_symlink("nowhere", "dangling");
  // A link to itself has no end to reach, so following it gives ELOOP, whereas the dangling link
  // gives ENOENT.
  fs::create_symlink("loop", "loop");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
#endif
  Touch("plain");
  // A name held by a folder, or by a link to one, passes because nothing has to be made. A free
  // name passes if the folder it would go in exists, so none\free gives 3. A plain file in the way
  // gives 3, and other things that hold the name give 5.
  const struct {
    const char* path;
    int code;  // -1: the program goes on
  } cases[] = {
      {"free", -1}, {"DIR", -1},       {"plain", 3}, {"none\\free", 3}, {"dir\\free", -1},
#ifdef _WIN32
      {"CON", 5},   {"dir\\nul.x", 5},  // a device's name, in any folder
#else
      {"linked", -1}, {"dangling", 5}, {"loop", 5},  {"fifo", 5},
#endif
  };
  for (const auto& c : cases) {
    host.output.clear();
    EXPECT_EQ(EndCode([&] { CheckFolderCanBeMade(c.path); }), c.code) << c.path;
    // The check must not make the folder itself. symlink_status looks at the entry without
    // following it, so even a dangling link left under that name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status("free"))) << c.path;
  }
  // The folder it goes in refuses a new entry.
  os::faults::FailNextCall(os::Call::kOpen, EROFS);
  EXPECT_EQ(EndCode([] { CheckFolderCanBeMade("free"); }), 150);
  EXPECT_TRUE(HiddenFiles(folder.path()).empty());
  EXPECT_TRUE(HiddenFiles(folder / "dir").empty());
}

TEST_F(DosTest, TheReportNamesTheCallersSiteInDosForm) {
  File<Record> f;
  Assign(f, "MISSING.BIN");
  // The site and the call on one line: the report must name this line, not one in the library.
  // clang-format off
  const auto site = std::source_location::current(); const int code = EndCode([&] { Reset(f); });
  // clang-format on
  EXPECT_EQ(code, 2);
  char location[10];
  // The report pads the number to three digits, 002, while RunTimeReport below gives it back as
  // the plain number 2.
  EXPECT_EQ(host.output,
            "Runtime error 002 at " + std::string(ErrorLocation(site, location)) + ".\r\n");
  EXPECT_EQ(test::RunTimeReport(host.output), 2) << host.output;

  // Without this the first report would still stand in the output, before the one that is to be
  // read next.
  host.output.clear();
  // Two bytes are less than one record of five, so the first Read already meets the end of the
  // file and gives 100.
  Touch("SHORT.BIN", "ab");
  Assign(f, "SHORT.BIN");
  Reset(f);
  Record r{};
  EXPECT_EQ(EndCode([&] { Read(f, r); }), 100);
  EXPECT_EQ(test::RunTimeReport(host.output), 100) << host.output;
}

TEST_F(DosTest, SeamCountsCallsAndRunsAnActionBeforeOne) {
  Touch("DATA.BIN", "abcde");
  File<Record> f;
  Record r{};
  Assign(f, "DATA.BIN");
  // Call 1 is the listing that matches the name without regard to case. With the file gone by
  // then, the name is used as written and the open fails with ENOENT, hence 2.
  os::faults::BeforeCall(1, [] { fs::remove("DATA.BIN"); });  // gone before it is looked for
  EXPECT_EQ(EndCode([&] { Reset(f); }), 2);
  EXPECT_EQ(os::faults::CallCount(), 2);  // the folder's listing, the open
  Touch("DATA.BIN", "abcde");
  // This clears the seam's count and is not the Reset that opens a file. It comes after Touch so
  // that the four calls counted below are only those of Reset, Read and Close.
  os::faults::Reset();
  Reset(f);
  Read(f, r);
  Close(f);
  EXPECT_EQ(os::faults::CallCount(), 4);  // opendir, open, read, close
  EXPECT_FALSE(os::faults::FailedCall().has_value());
}

}  // namespace
