// The tarnel program: arguments in, exit status out.
#include <cstdio>

#include "driver/assembler.h"

int main(int argc, char** argv) {
  tarnel::Console console(stdout);
  return tarnel::tarnel_main(argc, argv, console);
}
