// Program entry in a web page: the program on the page's canvas, and its drawing read for the
// page's journal as the desktop reads it for a rescue.
#include "carfile/car_names.h"
#include "carfile/shown_pictures.h"
#include "platform/web_host.h"
#include "shell/program.h"

namespace {

bool ReadDrawing(std::string& name, std::vector<uint8_t>& bytes) {
  if (saveName.Empty()) return false;
  const ShownPictures pictures = ReadShownPictures();
  name = saveName.View();
  bytes.assign(pictures.begin(), pictures.end());
  return true;
}

}  // namespace

int main() {
  return pc::RunOnPage(ProgramMain, ReadDrawing);
}
