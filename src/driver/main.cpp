// The tarnel program: arguments in, exit status out. When standard output
// cannot be written, standard error says so in one line.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "driver/assembler.h"

namespace {

// A closed pipe (tarnel prog | head) and the file size limit (ulimit -f)
// make writes fail instead of killing the program, so that a run stopped by
// them ends as any failed write does: its message, status 1, and no output
// left cut. Out of line: in main, the calls shift what the optimiser inlines
// into the parse loop (0.18 M instructions more on the 64 KB program).
[[gnu::noinline]] void ignore_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  ignore_signals();
  tarnel::Console console(stdout);
  const int status = tarnel::tarnel_main(argc, argv, console);
  if (console.write_error() != 0) {
    std::fprintf(stderr, tarnel::msg::kCantWriteOutput, std::strerror(console.write_error()));
    return 1;
  }
  return status;
}
