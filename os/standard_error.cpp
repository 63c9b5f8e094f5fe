// Standard error set aside in a temporary file, over the system's diversion of it.
#include <cstdio>

#include "os/standard_streams.h"

namespace os {

StandardErrorHold::StandardErrorHold() : capture_(TemporaryStream()) {
  if (capture_ != nullptr) saved_ = DivertStandardError(fileno(capture_));
}

StandardErrorHold::~StandardErrorHold() {
  End(false);
}

void StandardErrorHold::GiveBack() {
  End(true);
}

void StandardErrorHold::End(bool write) {
  if (saved_ != kNoFile) {
    RestoreStandardError(saved_);
    saved_ = kNoFile;
    if (write) {
      std::rewind(capture_);
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, capture_)) > 0)
        std::fwrite(buffer, 1, n, stderr);
    }
  }
  if (capture_ != nullptr) std::fclose(capture_);
  capture_ = nullptr;
}

}  // namespace os
