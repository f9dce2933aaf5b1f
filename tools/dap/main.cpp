// tarnel-dap: the debug adapter on standard input and output. Between
// slices of a run it reads what has come in, so a pause is answered within
// one slice.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "dap/adapter.h"
#include "lsp/json_rpc.h"

namespace {

// One loop on one thread joins a reader that cuts standard input into messages, the adapter that
// handles them, and a callback that frames each reply for standard output. Messages already
// buffered are handled before the loop looks for more input, and a slice of the program runs only
// when none is waiting. The exit status is 0 once a disconnect is handled, but 1 if the input ends
// or a write fails first.
constexpr const char* kUsage = "usage: tarnel-dap [--stdio]\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::printf("%s%s", kUsage,
                  "The tarnel debug adapter (Debug Adapter Protocol) on standard input and output:\n"
                  "assembles an 8051 source and runs it on the simulator of tarnel-sim, with\n"
                  "breakpoints by source line, steps, registers, memory and the serial port.\n");
      return 0;
    }
    if (argument == "--version") {
      std::printf("tarnel-dap %s\n", TARNEL_VERSION);
      return 0;
    }
    if (argument == "--stdio") continue;
    std::fprintf(stderr, "tarnel-dap: unknown option %s\n%s", argument.c_str(), kUsage);
    return 2;
  }
  // With the signal ignored, writing to a closed pipe returns an error instead of killing the
  // process, so the failure can end the loop through output_open.
  std::signal(SIGPIPE, SIG_IGN);

  bool output_open = true;
  tarnel::dap::Adapter adapter([&](const std::string& body) {
    if (output_open) output_open = tarnel::lsp::write_all(STDOUT_FILENO, tarnel::lsp::frame(body));
  });
  tarnel::lsp::MessageReader reader;
  static char block[1 << 16];
  while (output_open) {
    while (auto next = reader.next()) {
      if (auto* body = std::get_if<std::string>(&*next))
        adapter.handle(*body);
      else
        adapter.bad_frame(std::get<tarnel::lsp::BadFrame>(*next).why);
      if (adapter.exited()) return 0;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A running program polls without waiting; a stopped one blocks until input comes. Zero is
    // therefore returned only while running, when work() has a slice to execute.
    const int ready = ::poll(&input, 1, adapter.running() ? 0 : -1);
    if (ready == 0) {
      adapter.work();
      continue;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the client is gone
    reader.feed(std::string_view(block, static_cast<std::size_t>(n)));
  }
  return 1;
}
