// The file step the DOS services began last, and on which DOS path: when the program ends by the
// I/O check's run-time error, the step that failed, so that a host can say in words what failed
// where the report gives only a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

enum class FileStep : uint8_t {
  kNone,
  kOpen,            // Reset: a file opened to be read
  kRead,            // a record read
  kCreate,          // Rewrite: a file made to be written
  kWrite,           // a record written
  kClose,           // Close: a written file put in place
  kMakeFolder,      // MkDir
  kCheckFolder,     // a folder checked for what saving does in it
  kCheckNewFolder,  // a folder that saving would make, checked
};

struct FileStepBegun {
  FileStep step = FileStep::kNone;
  std::string dosPath;  // as the program named it ("cars\NEW.mat")
};

// For the DOS services: a step begins.
void BeginFileStep(FileStep step, std::string_view dosPath);
// For hosts: the step begun last; kNone while none was.
const FileStepBegun& LastFileStep();

}  // namespace pc
