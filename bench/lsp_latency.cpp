// The language server's latency on an edit, against the command line's
// time for the same source. Starts tarnel-lsp, opens SOURCE, then sends
// EDITS edits one at a time (a blank put in front of a line in the middle,
// then taken away), each time measuring how long it takes until the
// diagnostics of that version are published; then a burst of 20 edits sent
// at once, counting the publications it gives. The command line is timed by
// running `tarnel SOURCE` in the source's folder as many times.
//   tarnel_lsp_latency TARNEL_LSP TARNEL SOURCE [EDITS]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Handed to both programs when they are started, so they run with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Ends the process at once from any depth, so callers need no error paths.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tarnel_lsp_latency: %s\n", why.c_str());
  std::exit(1);
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Runs the language server as a child process and talks to it over two pipes, one for each
// direction.
class Server {
 public:
  explicit Server(const char* program) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep its own copy of the writing end, or its input would never come to an
    // end when this process closes the pipe.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0)
      fail(std::string("cannot start ") + program);
    close(in[0]);
    // With this copy closed, the server holds the last writing end, so its exit shows up as an end
    // of file in next() instead of a wait for the timeout.
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  void send(const std::string& body) {
    const std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A pipe may take only part of a large message, such as the whole source on opening, so the
    // rest is sent in further rounds.
    for (std::size_t done = 0; done < framed.size();) {
      const ssize_t n = write(to_, framed.data() + done, framed.size() - done);
      if (n <= 0) fail("the server stopped reading");
      done += static_cast<std::size_t>(n);
    }
  }

  // The next message's body.
  std::string next() {
    // Looks in the buffer first, because one read can bring several messages or only part of one.
    // For "Content-Length: 5", a blank line and "hello", the header ends at 17, the body starts at
    // 21 and 26 bytes are removed.
    for (;;) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Takes the number after the first colon, so Content-Length must be the first header line.
        const std::size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1));
        if (buffer_.size() >= end + 4 + length) {
          std::string body = buffer_.substr(end + 4, length);
          buffer_.erase(0, end + 4 + length);
          return body;
        }
      }
      // The minute applies to each wait for more bytes, not to the whole message.
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) fail("no answer from the server within a minute");
      char block[1 << 16];
      const ssize_t n = read(from_, block, sizeof block);
      if (n <= 0) fail("the server has gone");
      buffer_.append(block, static_cast<std::size_t>(n));
    }
  }

  // Waits for the diagnostics of `version`; returns how many publications came.
  int await_version(int version) {
    for (int publications = 1;; ++publications) {
      std::string body;
      // Replies and other notifications are passed over and not counted.
      do body = next();
      while (body.find("\"textDocument/publishDiagnostics\"") == std::string::npos);
      const std::size_t at = body.rfind("\"version\":");
      // The number starts 10 characters on, after the key with its quotes and colon. Publications
      // for other versions, or without a version, are counted and the wait goes on.
      if (at != std::string::npos && std::atoi(body.c_str() + at + 10) == version) return publications;
    }
  }

  void stop() {
    send(R"({"jsonrpc":"2.0","id":99,"method":"shutdown"})");
    send(R"({"jsonrpc":"2.0","method":"exit"})");
    close(to_);
    int status = 0;
    // Waits for the server to exit, so it does not linger as a zombie.
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
  // Bytes read but not yet returned as messages.
  std::string buffer_;
};

// The time runs from before the start of the process until it has exited, so process creation is
// part of it, as for a user at the command line. Its normal output is thrown away.
double run_cli(const char* tarnel, const std::string& folder, const std::string& name) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string here = folder;
  char* argv[] = {const_cast<char*>(tarnel), const_cast<char*>(name.c_str()), nullptr};
  const auto start = Clock::now();
  pid_t pid;
  // Changes the folder of this process, which the child inherits, and does not change it back.
  // Relative paths given by the user must therefore be resolved beforehand.
  if (chdir(here.c_str()) != 0 || posix_spawn(&pid, tarnel, &actions, nullptr, argv, environ) != 0)
    fail(std::string("cannot run ") + tarnel);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms_since(start);
}

// The absolute path of a file (the command line runs in the source's folder).
std::string absolute(const char* name) {
  char* real = realpath(name, nullptr);
  if (!real) fail(std::string("no file ") + name);
  std::string path = real;
  // realpath() allocated the result, so it is freed after being copied.
  free(real);
  return path;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it is the mean of
// the middle two: 1, 2, 3, 4 give 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Inserting replaces an empty range at the start of the line with a blank; removing replaces the
// range from 0 to 1 with nothing. The two cancel out, so a pair leaves the text as it was.
std::string change(const std::string& uri, int version, int line, bool insert) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":)" + json_string(uri) +
         R"(,"version":)" + std::to_string(version) + R"(},"contentChanges":[{"range":{"start":{"line":)" +
         std::to_string(line) + R"(,"character":0},"end":{"line":)" + std::to_string(line) + R"(,"character":)" +
         (insert ? "0" : "1") + R"(}},"text":)" + (insert ? "\" \"" : "\"\"") + "}]}}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tarnel_lsp_latency TARNEL_LSP TARNEL SOURCE [EDITS]\n");
    return 2;
  }
  const std::string server_program = absolute(argv[1]), tarnel = absolute(argv[2]), path = absolute(argv[3]);
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string name = path.substr(path.rfind('/') + 1);
  const int edits = argc > 4 ? std::atoi(argv[4]) : 30;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  // Half the number of newlines, counted from 0 as the protocol does.
  const int middle = static_cast<int>(std::count(source.begin(), source.end(), '\n') / 2);
  const std::string uri = "file://" + path;

  std::vector<double> cli;
  // All command line runs finish before the server starts, so the two do not compete for the
  // processor.
  for (int i = 0; i < edits; ++i) cli.push_back(run_cli(tarnel.c_str(), folder, name));

  Server server(server_program.c_str());
  server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":)" +
              json_string("file://" + folder) + R"(,"capabilities":{}}})");
  server.next();
  server.send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  auto start = Clock::now();
  server.send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" +
              json_string(uri) + R"(,"languageId":"a51","version":1,"text":)" + json_string(source) + "}}}");
  server.await_version(1);
  const double opened = ms_since(start);

  std::vector<double> lsp;
  int version = 1;
  for (int i = 0; i < edits; ++i) {
    ++version;
    start = Clock::now();
    // The source was opened as version 1 without the blank, so even versions insert it and odd
    // ones take it away. The burst goes on with the same numbering and so stays in step.
    server.send(change(uri, version, middle, version % 2 == 0));
    server.await_version(version);
    lsp.push_back(ms_since(start));
  }
  start = Clock::now();
  for (int i = 0; i < 20; ++i) {
    ++version;
    server.send(change(uri, version, middle, version % 2 == 0));
  }
  // Earlier versions may be skipped by the server; the wait ends at the last one. A count below 20
  // shows that edits were taken together.
  const int publications = server.await_version(version);
  const double burst = ms_since(start);
  server.stop();

  const double cli_median = median(cli), lsp_median = median(lsp);
  std::printf("source %s: %zu bytes, %d edits\n", name.c_str(), source.size(), edits);
  std::printf("  command line, tarnel %s:          median %7.2f ms, min %7.2f ms\n", name.c_str(), cli_median,
              *std::min_element(cli.begin(), cli.end()));
  std::printf("  server, open to diagnostics:        %7.2f ms\n", opened);
  std::printf("  server, edit to diagnostics:        median %7.2f ms, min %7.2f ms, max %7.2f ms\n", lsp_median,
              *std::min_element(lsp.begin(), lsp.end()), *std::max_element(lsp.begin(), lsp.end()));
  std::printf("  ratio, edit to command line:        %.2f (target: at most 3)\n", lsp_median / cli_median);
  std::printf("  burst of 20 edits sent at once:     %7.2f ms, %d publication%s\n", burst, publications,
              publications == 1 ? "" : "s");
  // The exit status tells a script whether the target was met: 12 ms against 5 ms is a ratio of
  // 2.4 and gives 0.
  return lsp_median <= 3 * cli_median ? 0 : 1;
}
