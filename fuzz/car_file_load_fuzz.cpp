// Fuzz target: a car file of any length and bytes, loaded onto the editor screen. Loading never
// crashes, hangs or writes; a file shorter than a picture ends with error 100 and one shorter
// than both ends with it after the left picture; what the grids show is the bytes modulo 16.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/script/script_host.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/screen/editor_screen.h"

namespace {

constexpr size_t kPicture = 225;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  fuzz::RemoveAll("cars");
  fuzz::Require(::mkdir("cars", 0777) == 0, "cars can be made");
  fuzz::WriteFile("cars/FUZZ.MAT", data, size);
  fuzz::ResetProgram();
  loadName = "FUZZ";

  pc::ScriptHost host;
  host.Run(fuzz::OpenEditorAndLoad);
  fuzz::Require(host.ended, "loading needs no input and ends");

  static const std::regex kShortRead(R"(Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");
  const fuzz::Car shown = fuzz::ShownCar();
  const size_t pictures = size / kPicture;  // whole pictures the file holds
  if (pictures < 2) {
    fuzz::Require(host.exitCode == 100, "a short car file ends with error 100");
    fuzz::Require(std::regex_match(host.output, kShortRead), "the report of a short read");
  } else {
    fuzz::Require(host.exitCode == 0 && host.output.empty(), "a whole car file loads quietly");
  }
  for (size_t i = 0; i < std::min<size_t>(pictures, 2) * kPicture; ++i)
    fuzz::Require(shown[i] == data[i] % 16, "a grid shows the file's bytes modulo 16");
  fuzz::Require(fuzz::GridMismatch(true).empty(), "every cell and its preview show one colour");
  fuzz::Require(fuzz::ReadFile("cars/FUZZ.MAT") == std::vector<uint8_t>(data, data + size),
                "loading leaves the car file as it was");
  return 0;
}
