// Reads a folder of car files through the PC's DOS directory search, from inside the
// folder so that its system path is taken exactly as given.
#include "carpng/car_folder.h"

#include <cerrno>
#include <cstring>

#include "os/command_files.h"
#include "os/current_folder.h"
#include "pc/dos.h"
#include "pc/dos_system.h"
#include "program/carfile/car_format.h"

namespace carpng {

namespace {

// Makes a folder the current directory for its lifetime and then returns to the one before.
class InsideFolder {
 public:
  InsideFolder() : previous_(os::HoldCurrentFolder()) {}
  ~InsideFolder() {
    if (previous_ == os::kNoFile) return;
    // Going back fails only when the folder before has gone: nothing is left to do then.
    if (entered_)
      os::ReturnToFolder(previous_);
    else
      os::ReleaseFolder(previous_);
  }
  InsideFolder(const InsideFolder&) = delete;
  InsideFolder& operator=(const InsideFolder&) = delete;

  // False with errno set when the folder cannot be entered (or left again).
  bool Enter(const std::string& folder) {
    if (previous_ == os::kNoFile) return false;
    entered_ = os::ChangeFolder(folder);
    return entered_;
  }

 private:
  os::Fd previous_;
  bool entered_ = false;
};

}  // namespace

bool ReadCarFolder(const std::string& folder, std::vector<FolderCar>& cars, std::string& error) {
  cars.clear();
  InsideFolder inside;
  if (!inside.Enter(folder)) {
    error = std::strerror(errno);
    return false;
  }
  SearchRec searchRec;
  FindFirst("*.mat", Archive, searchRec);
  // 2 and 18: nothing found; anything else: the folder could not be listed.
  if (DosError != 0 && DosError != 2 && DosError != 18) {
    error = "cannot list the folder (DOS error " + std::to_string(DosError) + ")";
    return false;
  }
  while (DosError == 0) {
    FolderCar car;
    car.fileName = searchRec.name.Str();
    // As the catalogue does: the found name without its dot and extension.
    car.name = car.fileName.substr(0, car.fileName.size() >= 4 ? car.fileName.size() - 4 : 0);
    car.systemName = pc::SystemPath(car.fileName);
    std::string reason;
    if (!os::ReadFileStart(car.systemName, car_format::kFileSize, car.bytes, reason)) {
      error = car.systemName + ": " + reason;
      return false;
    }
    cars.push_back(std::move(car));
    FindNext(searchRec);
  }
  return true;
}

}  // namespace carpng
