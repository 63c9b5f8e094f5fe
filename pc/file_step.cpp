// The last file step the DOS services began.
#include "pc/file_step.h"

#include "pc/start_values.h"

namespace pc {
namespace {

// The step begun last, and its path.
FileStepBegun last;
PC_START_VALUES(last);

}  // namespace

void BeginFileStep(FileStep step, std::string_view dosPath) {
  last.step = step;
  last.dosPath.assign(dosPath);
}

const FileStepBegun& LastFileStep() {
  return last;
}

}  // namespace pc
