// Program entry in a web page: the program on the page's canvas.
#include "hosts/web/web_host.h"
#include "program/shell/program.h"

int main() {
  return pc::RunOnPage(ProgramMain);
}
