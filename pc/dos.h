// The DOS file services the program calls: directory search, folders and files of fixed-size
// records, each failure ended at once through the run-time library's I/O check. A DOS path
// ("cars\CAR1.mat") names a file of the current directory, matched without regard to case;
// pc/dos_system.h says how the system's names and errors are mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "pc/pascal_string.h"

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
// What a search has found and not yet reported (the system side of DOS's reserved bytes).
struct SearchFill;
}  // namespace pc

// One step of a directory search: the entry found, and the search's own state.
struct SearchRec {
  uint8_t attr = 0;  // Directory or Archive
  int32_t size = 0;  // bytes, for a file
  PString<12> name;  // BASE.EXT in capitals
  std::shared_ptr<pc::SearchFill> fill;
};

// Starts a directory search for a pattern ("cars\*.mat"; * and ? are wildcards in the base
// name and the extension separately). Attribute 16 (Directory) finds folders and plain files,
// anything else plain files only. Only system names that are DOS 8.3 names are reported, sorted,
// dot-files never; sets DosError.
void FindFirst(std::string_view path, uint8_t attr, SearchRec& search);
// Reports the next entry of the search; DosError 18 when there is none.
void FindNext(SearchRec& search);

// Makes a folder. A folder of that name made meanwhile counts as made.
void MkDir(std::string_view path, std::source_location where = std::source_location::current());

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
  int handle_ = -1;   // the system's descriptor while open
  FileState state_ = FileState::kClosed;
};

void ReadRecord(FileRec& file, void* record, std::source_location where);
void WriteRecord(FileRec& file, const void* record, std::source_location where);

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
