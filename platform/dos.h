// The DOS file services over the host's file system: DOS paths, directory search, folders and
// files of fixed-size records, each failure ended at once through the run-time library's I/O check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/pascal_string.h"

// DOS paths on the host
// ---------------------
// A DOS path ("cars\CAR1.mat") is relative to the current directory; backslash (or slash)
// separates its components, and a leading one starts at the host's root. Each component is
// matched without regard to (ASCII) case against the names that exist; when several host names
// fold to the same, the first in byte order is taken, as the directory search reports it. A
// component that matches nothing is used as given, so a new file gets the name as written.
// Symbolic links are followed, but to a file only when it lies inside the link's own folder: a
// link to a file elsewhere is not reported by a search, and opening it is access denied (5).
//
// Error numbers of the I/O check, from the host's errno
// -----------------------------------------------------
//   ENOENT                         2 file not found (opening an existing file whose folder
//                                    exists); 3 path not found (anything else)
//   ENOTDIR ENAMETOOLONG ELOOP     3 path not found
//   EMFILE ENFILE                  4 too many open files
//   EACCES EPERM EISDIR ENXIO      5 access denied (a FIFO, socket or device counts as this too,
//                                    and a link to a file outside its folder)
//   EEXIST                         5 access denied (MkDir of a name that is not a folder)
//   ENOSPC EDQUOT                  101 disk write error, as a short write
//   EROFS                          150 disk is write-protected
//   EIO                            160 write fault (writing, flushing), 161 read fault
//                                    (reading), 162 general failure (opening, closing, folders)
//   anything else                  162 general failure
// Besides: a read that delivers less than a whole record 100, a write that stores less 101, a
// file with no name assigned 102, a file that is not open 103.

// Search attributes.
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t SysFile = 0x04;
constexpr uint8_t VolumeID = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t AnyFile = 0x3F;

// The DOS error code of the last FindFirst or FindNext: 0 found, 2 file not found, 3 path not
// found, 18 no more files (or the code of the folder's failure).
extern int16_t DosError;

// How Reset opens a file: 0 read only, 1 write only, 2 read and write (the default).
extern uint8_t FileMode;

namespace pc {
// An entry a directory search has found and not yet reported.
struct FoundEntry {
  std::string name;  // BASE.EXT in capitals
  uint8_t attr;
  int32_t size;
};
}  // namespace pc

// One step of a directory search: the entry found, and the entries still to report.
struct SearchRec {
  uint8_t attr = 0;                     // Directory or Archive
  int32_t size = 0;                     // bytes, for a file
  PString<12> name;                     // BASE.EXT in capitals
  std::vector<pc::FoundEntry> pending;  // in the order they are reported
  size_t next = 0;                      // the first of them not yet reported
};

// Starts a directory search for a pattern ("cars\*.mat"; * and ? are wildcards in the base
// name and the extension separately). Attribute 16 (Directory) finds folders and plain files,
// anything else plain files only. Only host names that are DOS 8.3 names are reported, sorted,
// dot-files never; sets DosError.
void FindFirst(std::string_view path, uint8_t attr, SearchRec& search);
// Reports the next entry of the search; DosError 18 when there is none.
void FindNext(SearchRec& search);

// Makes a folder. A folder of that name made meanwhile counts as made.
void MkDir(std::string_view path, std::source_location where = std::source_location::current());

// Ends the program through the I/O check unless a file can be made and removed in the folder
// (a hidden probe the directory search never reports).
void CheckFolderWritable(std::string_view folder,
                         std::source_location where = std::source_location::current());
// Ends the program through the I/O check unless MkDir(path) could make the folder now: nothing
// but a folder may hold the name (a dangling link or a FIFO gives 5, as MkDir would), and the
// folder it goes in must take a new entry.
void CheckFolderCanBeMade(std::string_view path,
                          std::source_location where = std::source_location::current());

namespace pc {

// What a file is doing.
enum class FileState : uint8_t { kClosed, kInput, kOutput, kInOut };

// A file of fixed-size records as Assign, Reset, Rewrite, Read, Write and Close see it. A file
// made by Rewrite is written to a hidden file beside its target and put in its place by Close,
// so the target is never seen half-written; a program end before that discards it.
class FileRec {
 public:
  explicit FileRec(size_t recordSize) : recordSize_(recordSize) {}
  ~FileRec();
  FileRec(const FileRec&) = delete;
  FileRec& operator=(const FileRec&) = delete;

  size_t RecordSize() const { return recordSize_; }
  FileState State() const { return state_; }

 private:
  friend struct FileAccess;
  size_t recordSize_;
  std::string name_;  // the DOS name assigned; empty: none
  int handle_ = -1;   // the host's descriptor while open
  FileState state_ = FileState::kClosed;
  std::string targetPath_;     // the host path Close puts a rewritten file at
  std::string temporaryPath_;  // the hidden file a Rewrite writes; empty: none
};

void ReadRecord(FileRec& file, void* record, std::source_location where);
void WriteRecord(FileRec& file, const void* record, std::source_location where);

// The host path a DOS path names, matched as described above.
std::string HostPath(std::string_view dosPath);
// Whether a host name is a DOS 8.3 name: 1..8 base characters, then optionally a dot and 1..3
// extension characters, all of A-Z a-z 0-9 ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosName(std::string_view hostName);
// Whether a DOS name (BASE.EXT) matches a search pattern, DOS style and without regard to case.
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

// The steps of a file's life, for the error mapping.
enum class IoStep : uint8_t { kOpen, kCreate, kRead, kWrite, kClose, kMakeFolder };
// The DOS error number for a host errno at a step (the table above).
int DosErrorCode(int error, IoStep step);

}  // namespace pc

// A file of records of one type, as the language's "file of T".
template <typename Record>
class File : public pc::FileRec {
  static_assert(std::is_trivially_copyable_v<Record>, "records are copied as bytes");

 public:
  File() : FileRec(sizeof(Record)) {}
};

// Gives the file its DOS name; it must be closed.
void Assign(pc::FileRec& file, std::string_view name);
// Opens the existing file named at Assign, as FileMode says, at its first record.
void Reset(pc::FileRec& file, std::source_location where = std::source_location::current());
// Creates the file named at Assign, empty, replacing any file of that name when it is closed.
void Rewrite(pc::FileRec& file, std::source_location where = std::source_location::current());
// Closes the file; a file made by Rewrite is flushed to disk and put in place.
void Close(pc::FileRec& file, std::source_location where = std::source_location::current());

// Reads one whole record at the file's position.
template <typename Record>
void Read(File<Record>& file, Record& record,
          std::source_location where = std::source_location::current()) {
  pc::ReadRecord(file, &record, where);
}
// Writes one whole record at the file's position.
template <typename Record>
void Write(File<Record>& file, const Record& record,
           std::source_location where = std::source_location::current()) {
  pc::WriteRecord(file, &record, where);
}
