// The DOS file services' side on the operating system: how DOS paths map onto the system's names
// and how the system's errors become DOS error numbers. For the services themselves, tools and
// tests; the program calls only pc/dos.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"

// DOS paths on the system
// -----------------------
// A DOS path ("cars\CAR1.mat") is relative to the current directory; backslash (or slash)
// separates its components, and a leading one starts at the system's root. Each component is
// matched without regard to (ASCII) case against the names that exist; when several system names
// fold to the same, the first in byte order is taken, as the directory search reports it. A
// component that matches nothing is used as given, so a new file gets the name as written.
// Symbolic links are followed wherever they lead, but only to plain files and folders: a link to
// anything else, or to nothing, is not reported and cannot be opened. Rewrite never writes
// through a link: the new file takes the link's place. On Windows a name the system keeps for a
// device in every folder (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) is never a
// file: the search does not report it, and opening or creating it is refused with 5 before the
// device is touched.
//
// Error numbers of the I/O check, from the system's errno
// -------------------------------------------------------
//   ENOENT                         2 file not found (opening an existing file whose folder
//                                    exists); 3 path not found (anything else)
//   ENOTDIR ENAMETOOLONG ELOOP     3 path not found
//   EMFILE ENFILE                  4 too many open files
//   EACCES EPERM EISDIR ENXIO      5 access denied (a FIFO, socket or device counts as this too)
//   EEXIST                         5 access denied (MkDir of a name that is not a folder)
//   ENOSPC EDQUOT                  101 disk write error, as a short write
//   EROFS                          150 disk is write-protected
//   EIO                            160 write fault (writing, flushing), 161 read fault
//                                    (reading), 162 general failure (opening, closing, folders)
//   anything else                  162 general failure
// Besides: a read that delivers less than a whole record 100, a write that stores less 101, a
// file with no name assigned 102, a file that is not open 103.

namespace pc {

// An entry a directory search has found and not yet reported.
struct FoundEntry {
  std::string name;  // BASE.EXT in capitals
  bool folder;       // a folder; else a plain file
  int32_t size;      // bytes, for a file
};

// A search's entries, in the order they are reported, and the first not yet reported.
struct SearchFill {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// A DOS path up to its first NUL, where DOS ends it: the system never sees the rest.
std::string_view UpToNul(std::string_view path);
// Fills a search's entries for a DOS path whose last part is the pattern, as DOS would see them:
// each 8.3 name once, in capitals and sorted, the plain files that exist (and the folders too when
// `folders`). The DOS error code of the search's start: 0 found, 2 none (18 for a pattern with
// wildcards), 3 no such folder, or the code of the folder's failure.
int16_t FillSearch(std::string_view path, bool folders, SearchFill& fill);
// Whether a DOS name (BASE.EXT) matches a search pattern, DOS style and without regard to case.
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

// How many files Close has put in place (the last of them: LastCommittedFile, pc/host.h).
uint64_t CommittedFiles();
// Close has put a file in place at this system path.
void NoteCommitted(const std::string& systemPath);

// The steps of a file's life, for the error mapping.
enum class IoStep : uint8_t { kOpen, kCreate, kRead, kWrite, kClose, kMakeFolder };
// The DOS error number for a system errno at a step (the table above).
int DosErrorCode(int error, IoStep step);

}  // namespace pc
