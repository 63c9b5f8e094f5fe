// quardovin.com, the editor's console twin on Windows: the editor run from a console as a
// console program is, waited for, its standard streams this console's and its exit code this one's.
#include "os/console_twin.h"

int main() {
  return os::RunTwin("quardovin.exe");
}
