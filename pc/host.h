// The hosts' door into the PC: all that a host (the window, the page, the tests' script) does with
// the machine and the program on it. The program never includes it; a host includes it and of the
// PC's other headers only those of plain data (tools/checks/layers.py keeps the list). The host
// gets the machine from the PC's calls to it, never from a global.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pointer_image.h"
#include "pc/registers.h"

namespace pc {

// What the program waits for when it polls: a key (a key read or test) or the mouse (int 33h
// function 3). What it takes of the other kind then is nothing it will read now: the editor reads
// no keys, the menu no mouse.
enum class Awaited : uint8_t { kKey, kMouse };

// A poll of the program's that found nothing pending.
struct Poll {
  // The program can do nothing until a key arrives; a host may then sleep until its next event.
  // A polling host should still not spin: it may wait briefly for an event, since nothing can
  // change without one.
  bool blocking = false;
  Awaited awaited = Awaited::kKey;
};

// Drawing never shows until a host presents; a host presents only what changed.
class Host {
 public:
  virtual ~Host() = default;

  // The program polls for input and nothing is pending. The host takes new events into
  // `machine` and presents what changed.
  virtual void Pump(Machine& machine, const Poll& poll) = 0;

  // Bytes the program writes to its standard output (run-time reports, the graphics guard).
  virtual void WriteOutput(std::string_view bytes) = 0;

  // The mouse driver has handled a call: the registers it was given and those it returns.
  virtual void DriverCalled(const Registers& in, const Registers& out) {
    static_cast<void>(in);
    static_cast<void>(out);
  }
};

// The machine a run starts on.
struct MachineParts {
  bool mouse = true;            // false: no mouse driver answers
  bool graphicsAdapter = true;  // false: detection finds no graphics adapter
};

// Runs `program` on `host`, on the machine at its power-on state with `parts`, until it ends
// (Halt, RunError, or a return for 0), and gives its exit code; the host is the one the machine
// talks to only meanwhile. Anything else the host throws out of its calls leaves as it came.
int RunProgramOn(Host& host, const std::function<void()>& program, MachineParts parts = {});

#if !defined(__cpp_exceptions)
// How the program ends where it cannot unwind to RunProgramOn: a build without exceptions (the
// page's, whose host makes a fresh program for each start). Halt calls it with the exit code once
// the exit procedures have run; nothing after it runs. The host sets it before the program starts,
// and the program's own start (InitRuntime) keeps it.
using ProgramEnd = void (*)(int code);
void SetProgramEnd(ProgramEnd end);
#endif

// Where a host cannot let the program's end unwind through it (inside a display library's call,
// inside a window's message at the session's end): does what closing means now, as RequestClose,
// and gives the exit code the program ended with.
int CloseInPlace();

// The program's files, for what a host tells of them.
// The system path of the last file the program put in place ("cars/NAME.mat"); empty while none
// has been.
const std::string& LastCommittedFile();
// The system path a DOS path names ("cars\X.mat"), matched without regard to case as the program
// opens it.
std::string SystemPath(std::string_view dosPath);
// Whether a system name is one the program's directory search reports (a DOS 8.3 name).
bool IsDosName(std::string_view name);
// A file as the program's directory search finds it.
struct ListedFile {
  std::string name;        // BASE.EXT in capitals
  std::string systemPath;  // where it is
};
// The plain files the program's search for `dosPattern` ("cars\*.mat") finds, in the order it
// reports them; the program's own search (its DosError) is left as it was.
std::vector<ListedFile> ListedFiles(std::string_view dosPattern);
// The file step the DOS services began last, and on which DOS path: when the program ends by the
// I/O check's run-time error, the step that failed, for a host that says in words what failed
// where the report gives only a number.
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
// The step begun last; kNone while none was.
const FileStepBegun& LastFileStep();
// Closes every file the program left open (a run-time error leaves them, as DOS did until the
// program's end closed them), an uncommitted one discarded: for a process that goes on after the
// program ends (Windows keeps an open file's name).
void CloseProgramFiles();

// Keeping the user's drawing when saving it fails (the program hands it over, pc/rescue.h).
// The line the last rescue wrote on standard error; empty while none was made.
const std::string& RescueNote();
// The file the last rescue wrote; empty while none was made or no place took it.
const std::string& RescuedFile();
// Whether that file is in a place that outlives a restart and a log-out (not in memory, nor in
// the temporary folder).
bool RescueLasts();
// For hosts that keep the drawing in a place of their own meanwhile (the window's journal):
// when no place of the rescue chain that outlives a restart takes the drawing, `keep` is asked
// to hold these bytes, and answers true with where they are. Null: nothing of the kind.
using KeepElsewhere = bool (*)(std::span<const uint8_t> bytes, std::string& where);
void SetKeepElsewhere(KeepElsewhere keep);

}  // namespace pc

// The program's hooks (beside the run-time library's own names, outside any namespace).
// Does what closing the program's window means now, as the program registered it; called from
// inside a poll, it ends the program.
[[noreturn]] void RequestClose();
// Hands undo or redo to the editor while it takes them; false (nothing done) while it does not.
bool RequestEditCommand(EditCommand command);
// The reader of the drawing the program would save now; null while there is none.
DrawingReader CurrentDrawingReader();
