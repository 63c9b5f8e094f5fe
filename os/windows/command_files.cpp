// Outputs named on a command line, over Windows: "-" is the standard stream in binary (the bytes
// go to its handle as they are), a device name such as NUL or CON is written into and never
// replaced, a folder is refused, a file is replaced whole. The writes go through the file calls,
// so that a test can make them fail.
#include "os/command_files.h"

#include <cerrno>
#include <cstdio>

#include "os/command_writes.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/standard_streams.h"

namespace os {

IoResult WriteOutput(const std::string& path, std::span<const uint8_t> bytes, OutputRules rules,
                     std::string& error) {
  if (path == kStandardStream) {
    std::fflush(stdout);  // what the C library holds goes first
    return WriteInto(kStandardOutput, false, bytes, rules.binary, error);
  }
  const FileInfo info = Look(path);
  if (info.kind == Kind::kFolder) {
    error = "is a folder";
    return IoResult::kFailed;
  }
  if (info.kind == Kind::kCharDevice || info.kind == Kind::kFifo) {
    const Fd fd = OpenStream(path);
    if (fd < 0) {
      error = CannotWrite(errno);
      return IoResult::kFailed;
    }
    return WriteInto(fd, true, bytes, rules.binary, error);
  }
  return ReplaceFile(path, bytes, rules.replace, error);
}

}  // namespace os
