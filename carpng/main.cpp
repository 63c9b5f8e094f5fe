// carpng's entry point: the command line handed to the commands.
#include <iostream>
#include <string>
#include <vector>

#include "carpng/carpng.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return carpng::RunCarpng(args, std::cout, std::cerr);
}
