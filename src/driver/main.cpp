// The tarnel program: arguments in, exit status out. When standard output
// cannot be written, standard error says so in one line.
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "driver/assembler.h"

int main(int argc, char** argv) {
  tarnel::Console console(stdout);
  const int status = tarnel::tarnel_main(argc, argv, console);
  if (console.write_error() != 0) {
    std::fprintf(stderr, tarnel::msg::kCantWriteOutput, std::strerror(console.write_error()));
    return 1;
  }
  return status;
}
