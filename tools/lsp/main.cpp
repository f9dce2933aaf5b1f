// tarnel-lsp: the language server on standard input and output. Every
// message already waiting is handled before the programs are assembled, so
// a burst of edits costs one assembly.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "lsp/json_rpc.h"
#include "lsp/server.h"

namespace {

// Runs the server as one loop: whole messages are taken from the reader and handled, then poll()
// looks for more input, and the server's pending work runs when none is waiting. Replies leave
// through the callback given to the server, and a failed write there ends the loop. The exit
// status is the server's own once it has exited, and 1 when the input ends or the output fails
// first.
constexpr const char* kUsage = "usage: tarnel-lsp [--stdio]\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::printf("%s%s", kUsage,
                  "The tarnel language server (LSP 3.17) on standard input and output: diagnostics,\n"
                  "hover, definitions, references, rename, symbols and completion for 8051 sources.\n");
      return 0;
    }
    if (argument == "--version") {
      std::printf("tarnel-lsp %s\n", TARNEL_VERSION);
      return 0;
    }
    if (argument != "--stdio") {
      std::fprintf(stderr, "tarnel-lsp: unknown option %s\n%s", argument.c_str(), kUsage);
      return 2;
    }
  }
  // Ignored so that a write to a closed pipe comes back as an error, which the callback keeps in
  // output_open, rather than ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  bool output_open = true;
  tarnel::lsp::Server server([&](const std::string& body) {
    if (output_open) output_open = tarnel::lsp::write_all(STDOUT_FILENO, tarnel::lsp::frame(body));
  });
  tarnel::lsp::MessageReader reader;
  static char block[1 << 16];
  while (output_open) {
    while (auto next = reader.next()) {
      if (auto* body = std::get_if<std::string>(&*next))
        server.handle(*body);
      else
        server.bad_frame(std::get<tarnel::lsp::BadFrame>(*next).why);
      if (server.exited()) return server.exit_status();
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // With work pending the timeout is 0, so quiet input gives 0 at once; without it the call
    // sleeps until input arrives.
    const int ready = ::poll(&input, 1, server.has_work() ? 0 : -1);
    if (ready == 0) {
      server.work();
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
