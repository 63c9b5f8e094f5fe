// The checks of the folder a car will be saved in, made before the editing that a refused save
// would lose: a hidden probe made and removed, or none where the folder keeps its names.
#include "pc/folder_checks.h"

#include <cerrno>
#include <string>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/system_paths.h"
#include "pc/dos_system.h"
#include "pc/file_step.h"
#include "pc/runtime.h"

namespace {

// What saving does in a folder: makes its hidden file there and renames it into place, or only
// makes a new folder there.
enum class Saving : uint8_t { kWritesAFile, kMakesAFolder };

// Ends the program unless saving can do its part in a system folder, leaving nothing behind.
void ProbeSystemFolder(const std::string& folder, Saving saving, std::source_location where) {
  // A folder that keeps its names (append-only) takes new ones, but the probe could not go again
  // and the save's rename of its hidden file would be refused as the removal it also is.
  if (os::KeepsItsNames(folder)) {
    if (saving == Saving::kWritesAFile)
      RunError(pc::DosErrorCode(EPERM, pc::IoStep::kClose), where);
    if (!os::MayAddNames(folder)) RunError(pc::DosErrorCode(errno, pc::IoStep::kCreate), where);
    return;
  }
  os::HiddenFile probe;
  if (!os::CreateHidden(folder, "probe", probe))
    RunError(pc::DosErrorCode(errno, pc::IoStep::kCreate), where);
  if (os::Close(probe.fd) != 0 && errno != EINTR) {
    probe.fd = os::kNoFile;
    os::Abandon(probe);
    RunError(pc::DosErrorCode(errno, pc::IoStep::kClose), where);
  }
  if (os::Remove(probe.path) != 0) RunError(pc::DosErrorCode(errno, pc::IoStep::kClose), where);
}

}  // namespace

void CheckFolderWritable(std::string_view folder, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kCheckFolder, folder);
  ProbeSystemFolder(pc::SystemPath(folder), Saving::kWritesAFile, where);
}

void CheckFolderCanBeMade(std::string_view path, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kCheckNewFolder, path);
  const std::string made = pc::SystemPath(path);
  if (const os::FileInfo held = os::LookAtName(made); held.Exists()) {
    if (os::IsFolder(made)) return;
    // A dangling link, a FIFO or a device holds the name: MkDir would be refused.
    RunError(
        pc::DosErrorCode(held.kind == os::Kind::kFile ? ENOTDIR : EEXIST, pc::IoStep::kMakeFolder),
        where);
  }
  const std::string parent = os::FolderOf(made);
  if (!os::IsFolder(parent)) RunError(3, where);
  ProbeSystemFolder(parent.empty() ? std::string(".") : parent, Saving::kMakesAFolder, where);
}
