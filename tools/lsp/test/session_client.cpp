// tarnel_lsp_session SERVER SEED STEPS: the program tarnel-lsp driven
// through its pipes by the session model, pipelined: the steps are written
// in batches without waiting for answers, while whatever the server sends
// is read and checked. Then shutdown and exit: status 0 and no fault.
//   tarnel_lsp_session SERVER --close-stdin: a document that includes
// /dev/zero, /dev/urandom and a FIFO, then standard input closed: the
// server answers, and ends.
// Status 0: as expected; 1: a fault, printed; the run is cut after two
// minutes however it goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "lsp/json_rpc.h"
#include "lsp/test/session_model.h"

namespace {

using json = nlohmann::json;

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child start(const char* program) {
  int to[2], from[2];
  if (::pipe(to) != 0 || ::pipe(from) != 0) std::exit(1);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    ::close(to[0]), ::close(to[1]), ::close(from[0]), ::close(from[1]);
    ::execl(program, program, "--stdio", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to[0]), ::close(from[1]);
  child.in = to[1];
  child.out = from[0];
  ::fcntl(child.in, F_SETFL, O_NONBLOCK);
  return child;
}

// Writes `bytes` while reading what comes back, so that neither side waits
// on a full pipe; with `bytes` empty, reads until `enough` says so or the
// server's output ends. False when its output ended.
template <typename Take, typename Enough>
bool exchange(Child& child, const std::string& bytes, tarnel::lsp::MessageReader& reader, Take take, Enough enough) {
  std::size_t written = 0;
  char block[1 << 16];
  while (written < bytes.size() || (bytes.empty() && !enough())) {
    pollfd fds[2] = {{child.out, POLLIN, 0}, {written < bytes.size() ? child.in : -1, POLLOUT, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents & (POLLOUT | POLLERR)) {
      const ssize_t n = ::write(child.in, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(child.out, block, sizeof block);
      if (n == 0) return false;
      if (n < 0) continue;
      reader.feed(std::string_view(block, static_cast<std::size_t>(n)));
      while (auto next = reader.next())
        if (auto* body = std::get_if<std::string>(&*next)) take(json::parse(*body, nullptr, false));
    }
  }
  return true;
}

int status_of(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int session(const char* program, unsigned seed, int steps) {
  std::mt19937 generator(seed);
  tarnel::lsp::testing::SessionModel model(
      [&](std::uint32_t n) { return static_cast<std::uint32_t>(generator() % n); });
  Child child = start(program);
  tarnel::lsp::MessageReader reader;
  const auto take = [&](const json& message) { model.take(message); };
  const auto answered = [&] { return model.unanswered() == 0; };
  exchange(child, model.start(), reader, take, answered);
  for (int done = 0; done < steps;) {
    std::string bytes;
    for (int n = 1 + static_cast<int>(generator() % 30); n > 0 && done < steps; --n, ++done) bytes += model.step();
    if (!exchange(child, bytes, reader, take, answered)) break;
  }
  exchange(child, model.finish(), reader, take, answered);
  exchange(child, "", reader, take, [] { return false; });  // to the end of its output
  ::close(child.in);
  const int status = status_of(child.pid);
  model.check_end(false);  // the exit may come before the last edits' work
  if (model.answered() < static_cast<std::size_t>(steps) / 4)
    model.add_fault("only " + std::to_string(model.answered()) + " requests answered");
  int faults = 0;
  for (const std::string& fault : model.faults())
    if (++faults <= 20) std::fprintf(stderr, "tarnel_lsp_session: seed %u: %s\n", seed, fault.c_str());
  if (status != 0)
    std::fprintf(stderr, "tarnel_lsp_session: seed %u: status %d after shutdown and exit\n", seed, status);
  return faults == 0 && status == 0 ? 0 : 1;
}

// A device and a FIFO among the includes, then the input closed.
int close_stdin(const char* program) {
  char folder[] = "/tmp/tarnel-lsp-session-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string fifo = std::string(folder) + "/pipe.inc";
  if (::mkfifo(fifo.c_str(), 0600) != 0) return 1;
  const std::string text = ".include \"/dev/zero\"\n.include \"/dev/urandom\"\n.include \"" + fifo + "\"\n";
  const std::string uri = std::string("file://") + folder + "/main.a51";
  Child child = start(program);
  tarnel::lsp::MessageReader reader;
  bool hovered = false;
  const auto take = [&](const json& message) { hovered = hovered || message.value("id", json()) == 2; };
  const auto frame = [](const json& message) { return tarnel::lsp::frame(message.dump()); };
  const std::string bytes =
      frame({{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "initialize"},
             {"params", {{"rootUri", std::string("file://") + folder}}}}) +
      frame({{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params", {{"textDocument", {{"uri", uri}, {"languageId", "a51"}, {"version", 1}, {"text", text}}}}}}) +
      frame({{"jsonrpc", "2.0"},
             {"id", 2},
             {"method", "textDocument/hover"},
             {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 2}}}}}});
  exchange(child, bytes, reader, take, [&] { return hovered; });
  exchange(child, "", reader, take, [&] { return hovered; });
  ::close(child.in);
  exchange(child, "", reader, take, [] { return false; });
  const int status = status_of(child.pid);
  ::unlink(fifo.c_str());
  ::rmdir(folder);
  if (!hovered || status != 1) {
    std::fprintf(stderr, "tarnel_lsp_session: hover %s, status %d after the input closed (1 expected)\n",
                 hovered ? "answered" : "unanswered", status);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarnel_lsp_session SERVER (SEED STEPS | --close-stdin)\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::alarm(120);  // a server that hangs ends the run (SIGALRM), and the test fails
  if (std::string(argv[2]) == "--close-stdin") return close_stdin(argv[1]);
  if (argc < 4) return 2;
  return session(argv[1], static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)), std::atoi(argv[3]));
}
