// The language server's latency on an edit, against the command line's
// time for the same source. Starts tarnel-lsp as a modern editor does (every
// client capability such an editor declares), opens SOURCE, then sends
// EDITS edits one at a time (a blank put in front of a line in the middle,
// then taken away), each time measuring how long it takes until the
// diagnostics of that version are published; then EDITS more, each followed
// by what such an editor asks next where the server offers it (semantic
// tokens, inlay hints and code lens of the visible lines), those requests
// timed on their own and these edits reported apart; then a burst of 20
// edits sent at once, counting the publications it gives. The command line
// is timed by running `tarnel SOURCE` in the source's folder as many times.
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
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Drives two kinds of child process from a single thread: the command line runs to its end as
// often as asked, then one server is started and spoken to over two pipes. Messages are built as
// JSON text and read back by plain text search, which expects compact JSON with no blank after a
// colon. Reading passes through layers: one cuts messages out of the byte stream, one answers the
// server's own requests, and the waiting functions drop messages until the wanted one comes, so
// waits must follow the order of the sends. The document's version also decides whether an edit
// inserts or removes the blank.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, and the double keeps fractions of a
// millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Ends the process with status 1, the same status as a missed target, so the message on standard
// error is what tells the two apart.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tarnel_lsp_latency: %s\n", why.c_str());
  std::exit(1);
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and would
  // compare as below 0x20.
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
      // Backslash, u, four hex digits and the closing zero take seven bytes, so eight are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Owns the server process and the two pipe ends that lead to it. Nothing is read in the
// background: the server's output is taken in only while one of the waiting methods runs.
class Server {
 public:
  explicit Server(const char* program) {
    // The names are the child's view: it reads from in and writes to out, while this process keeps
    // the opposite ends, in[1] and out[0].
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the write end of its own input, or it would not see the end of input
    // when this process closes its copy.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    // posix_spawn does not search PATH, so the program has to be given as a path; main passes an
    // absolute one.
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0)
      fail(std::string("cannot start ") + program);
    close(in[0]);
    // While this process held a copy of the write end, read would not report the end of the stream
    // after the server exits, and a dead server would show up only as a timeout.
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  void send(const std::string& body) {
    // Content-Length counts the bytes of the body alone, which is what size() gives: the body {}
    // is sent as "Content-Length: 2", a blank line and the two bytes.
    const std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A write to a pipe may take just part of the data, which is likely with a whole source in one
    // message, so the loop goes on from where the last write stopped.
    for (std::size_t done = 0; done < framed.size();) {
      const ssize_t n = write(to_, framed.data() + done, framed.size() - done);
      if (n <= 0) fail("the server stopped reading");
      done += static_cast<std::size_t>(n);
    }
  }

  // The next message's body; a request of the server's (a registration, a
  // refresh, the configuration) is answered as an editor answers it.
  std::string next() {
    for (;;) {
      std::string body = next_body();
      // In JSON-RPC a request has both a method and an id; a notification has no id and a response
      // has no method, so those two kinds go to the caller.
      if (body.find("\"method\"") == std::string::npos || body.find("\"id\"") == std::string::npos) return body;
      answer(body);
    }
  }

  // Waits for the response to request `id`, skipping what comes before it.
  std::string await_response(int id) {
    // The key is a prefix of longer ids: "id":10 also begins "id":100. The character after the
    // match must therefore not be a digit, and a match at the very end of the body is accepted
    // too.
    const std::string key = "\"id\":" + std::to_string(id);
    for (;;) {
      // What is skipped here is lost, diagnostics included, so wait for an edit's diagnostics
      // before waiting for the response to a later request.
      std::string body = next();
      const std::size_t at = body.find(key);
      if (body.find("\"method\"") == std::string::npos && at != std::string::npos &&
          (at + key.size() >= body.size() || body[at + key.size()] < '0' || body[at + key.size()] > '9'))
        return body;
    }
  }

 private:
  // Sends back the id exactly as the server wrote it, with a result of null, or a list of nulls
  // for a configuration request. The caller has already found an id in the body.
  void answer(const std::string& body) {
    const std::size_t at = body.find("\"id\":");
    // The searched key is five characters long, so end starts on the first character of the id's
    // value.
    std::size_t end = at + 5;
    // A string id is passed over up to its closing quote first, so a comma or brace inside it does
    // not cut it short. For "id":"r,1" the copied value is "r,1" with its quotes, which keeps it a
    // string in the answer.
    if (end < body.size() && body[end] == '"') end = body.find('"', end + 1) + 1;
    while (end < body.size() && body[end] != ',' && body[end] != '}') ++end;
    const std::string id = body.substr(at + 5, end - at - 5);
    std::string result = "null";
    // The answer to a configuration request is an array with one entry for each item asked about.
    // Items are counted by their section keys: two sections give [null,null], meaning that no
    // setting has a value.
    if (body.find("\"workspace/configuration\"") != std::string::npos) {
      result = "[";
      for (std::size_t k = body.find("\"section\""); k != std::string::npos; k = body.find("\"section\"", k + 1))
        result += result.size() > 1 ? ",null" : "null";
      result += "]";
    }
    send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}");
  }

 public:
  // The next message's body, whatever it is.
  std::string next_body() {
    // Tries to cut a message out of what is buffered before it reads more, because one read may
    // bring several messages or just a part of one.
    for (;;) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        // The number after the first colon is the length; stoul skips the blank before it and
        // stops at the carriage return.
        const std::size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1));
        // The four is the blank line that ends the header. With a header of 18 bytes before it and
        // a length of 50, at least 72 bytes must be buffered before the body is complete.
        if (buffer_.size() >= end + 4 + length) {
          std::string body = buffer_.substr(end + 4, length);
          // Removes just this message; bytes of the following one stay for the next call.
          buffer_.erase(0, end + 4 + length);
          return body;
        }
      }
      pollfd p{from_, POLLIN, 0};
      // The minute applies to each wait for more bytes, not to the whole message, so a slow but
      // steady server is not cut off.
      if (poll(&p, 1, 60000) <= 0) fail("no answer from the server within a minute");
      char block[1 << 16];
      const ssize_t n = read(from_, block, sizeof block);
      if (n <= 0) fail("the server has gone");
      buffer_.append(block, static_cast<std::size_t>(n));
    }
  }

  // Waits for the diagnostics of `version`; returns how many publications came.
  int await_version(int version) {
    // The count starts at 1 so that the publication that matches is included: if versions 62 and
    // 63 are published and 63 is awaited, the result is 2.
    for (int publications = 1;; ++publications) {
      std::string body;
      do body = next();
      while (body.find("\"textDocument/publishDiagnostics\"") == std::string::npos);
      const std::size_t at = body.rfind("\"version\":");
      // The key is ten characters long, and atoi stops at the first character that is not a digit.
      // A publication of an older version is counted and passed over.
      if (at != std::string::npos && std::atoi(body.c_str() + at + 10) == version) return publications;
    }
  }

  // Asks for shutdown and exit without reading the response, then closes the pipe and waits until
  // the process is gone. Id 99 clashes with neither the initialize request, 1, nor the follow-ups,
  // which start at 100. Nothing may be sent afterwards.
  void stop() {
    send(R"({"jsonrpc":"2.0","id":99,"method":"shutdown"})");
    send(R"({"jsonrpc":"2.0","method":"exit"})");
    close(to_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  // Process id of the server, kept so that stop() can wait for it.
  pid_t pid_ = 0;
  // Write end of the server's standard input.
  int to_ = -1;
  // Read end of the server's standard output.
  int from_ = -1;
  // Bytes read but not yet handed out; it may hold part of a message or several, and outside
  // next_body it begins at a message header.
  std::string buffer_;
};

// Times one run from before the process is created until it has ended, so start-up and exit are
// part of the result. It changes this process's own working folder and leaves it changed, so the
// program's path must not be relative.
double run_cli(const char* tarnel, const std::string& folder, const std::string& name) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is thrown away; what the program writes to standard error still appears.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string here = folder;
  char* argv[] = {const_cast<char*>(tarnel), const_cast<char*>(name.c_str()), nullptr};
  const auto start = Clock::now();
  pid_t pid;
  if (chdir(here.c_str()) != 0 || posix_spawn(&pid, tarnel, &actions, nullptr, argv, environ) != 0)
    fail(std::string("cannot run ") + tarnel);
  int status = 0;
  // The status is not looked at, so a run that reports errors in the source still counts as a
  // timing.
  waitpid(pid, &status, 0);
  return ms_since(start);
}

// The absolute path of a file (the command line runs in the source's folder).
std::string absolute(const char* name) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free below. It also
  // resolves symbolic links, so the folder taken from the path is that of the real file.
  char* real = realpath(name, nullptr);
  if (!real) fail(std::string("no file ") + name);
  std::string path = real;
  free(real);
  return path;
}

// Takes a copy, so the caller's order survives the sort. An even count gives the mean of the two
// middle values: 4, 1, 3, 2 gives 2.5. The vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The capabilities a modern editor declares.
constexpr char kClientCapabilities[] = R"({
  "general":{"positionEncodings":["utf-16"],"markdown":{"parser":"marked","version":"1.1.0"},
             "staleRequestSupport":{"cancel":true,"retryOnContentModified":["textDocument/semanticTokens/full",
             "textDocument/semanticTokens/range","textDocument/semanticTokens/full/delta"]}},
  "window":{"workDoneProgress":true,"showMessage":{"messageActionItem":{"additionalPropertiesSupport":true}},
            "showDocument":{"support":true}},
  "workspace":{"applyEdit":true,"workspaceEdit":{"documentChanges":true,"resourceOperations":["create","rename","delete"],
               "failureHandling":"textOnlyTransactional","normalizesLineEndings":true,
               "changeAnnotationSupport":{"groupsOnLabel":true}},
               "didChangeConfiguration":{"dynamicRegistration":true},
               "didChangeWatchedFiles":{"dynamicRegistration":true,"relativePatternSupport":true},
               "symbol":{"dynamicRegistration":true,"symbolKind":{"valueSet":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26]},
                         "tagSupport":{"valueSet":[1]},"resolveSupport":{"properties":["location.range"]}},
               "executeCommand":{"dynamicRegistration":true},"configuration":true,"workspaceFolders":true,
               "semanticTokens":{"refreshSupport":true},"codeLens":{"refreshSupport":true},
               "inlayHint":{"refreshSupport":true},"diagnostics":{"refreshSupport":true},
               "fileOperations":{"dynamicRegistration":true,"didCreate":true,"didRename":true,"didDelete":true,
                                 "willCreate":true,"willRename":true,"willDelete":true}},
  "textDocument":{
    "synchronization":{"dynamicRegistration":true,"willSave":true,"willSaveWaitUntil":true,"didSave":true},
    "completion":{"dynamicRegistration":true,"contextSupport":true,"completionItemKind":{"valueSet":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]},
                  "insertTextMode":2,"completionItem":{"snippetSupport":true,"commitCharactersSupport":true,
                  "documentationFormat":["markdown","plaintext"],"deprecatedSupport":true,"preselectSupport":true,
                  "tagSupport":{"valueSet":[1]},"insertReplaceSupport":true,"labelDetailsSupport":true,
                  "resolveSupport":{"properties":["documentation","detail","additionalTextEdits"]},
                  "insertTextModeSupport":{"valueSet":[1,2]}}},
    "hover":{"dynamicRegistration":true,"contentFormat":["markdown","plaintext"]},
    "signatureHelp":{"dynamicRegistration":true,"contextSupport":true,
                     "signatureInformation":{"documentationFormat":["markdown","plaintext"],
                     "parameterInformation":{"labelOffsetSupport":true},"activeParameterSupport":true}},
    "definition":{"dynamicRegistration":true,"linkSupport":true},
    "declaration":{"dynamicRegistration":true,"linkSupport":true},
    "typeDefinition":{"dynamicRegistration":true,"linkSupport":true},
    "implementation":{"dynamicRegistration":true,"linkSupport":true},
    "references":{"dynamicRegistration":true},
    "documentHighlight":{"dynamicRegistration":true},
    "documentSymbol":{"dynamicRegistration":true,"hierarchicalDocumentSymbolSupport":true,"labelSupport":true,
                      "symbolKind":{"valueSet":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26]},
                      "tagSupport":{"valueSet":[1]}},
    "codeAction":{"dynamicRegistration":true,"isPreferredSupport":true,"disabledSupport":true,"dataSupport":true,
                  "honorsChangeAnnotations":false,"resolveSupport":{"properties":["edit"]},
                  "codeActionLiteralSupport":{"codeActionKind":{"valueSet":["","quickfix","refactor",
                  "refactor.extract","refactor.inline","refactor.rewrite","source","source.organizeImports"]}}},
    "codeLens":{"dynamicRegistration":true},
    "documentLink":{"dynamicRegistration":true,"tooltipSupport":true},
    "colorProvider":{"dynamicRegistration":true},
    "formatting":{"dynamicRegistration":true},
    "rangeFormatting":{"dynamicRegistration":true},
    "onTypeFormatting":{"dynamicRegistration":true},
    "rename":{"dynamicRegistration":true,"prepareSupport":true,"prepareSupportDefaultBehavior":1,
              "honorsChangeAnnotations":true},
    "publishDiagnostics":{"relatedInformation":true,"versionSupport":true,"codeDescriptionSupport":true,
                          "dataSupport":true,"tagSupport":{"valueSet":[1,2]}},
    "foldingRange":{"dynamicRegistration":true,"rangeLimit":5000,"lineFoldingOnly":true,
                    "foldingRangeKind":{"valueSet":["comment","imports","region"]}},
    "selectionRange":{"dynamicRegistration":true},
    "linkedEditingRange":{"dynamicRegistration":true},
    "callHierarchy":{"dynamicRegistration":true},
    "semanticTokens":{"dynamicRegistration":true,"requests":{"range":true,"full":{"delta":true}},
                      "tokenTypes":["namespace","type","class","enum","interface","struct","typeParameter",
                      "parameter","variable","property","enumMember","event","function","method","macro",
                      "keyword","modifier","comment","string","number","regexp","operator","decorator","label"],
                      "tokenModifiers":["declaration","definition","readonly","static","deprecated","abstract",
                      "async","modification","documentation","defaultLibrary"],
                      "formats":["relative"],"overlappingTokenSupport":false,"multilineTokenSupport":false,
                      "serverCancelSupport":true,"augmentsSyntaxTokens":true},
    "inlayHint":{"dynamicRegistration":true,"resolveSupport":{"properties":["tooltip","textEdits",
                 "label.tooltip","label.location","label.command"]}},
    "diagnostic":{"dynamicRegistration":true,"relatedDocumentSupport":false},
    "moniker":{"dynamicRegistration":true},
    "typeHierarchy":{"dynamicRegistration":true},
    "inlineValue":{"dynamicRegistration":true}}})";

// What an editor asks for once the diagnostics of an edit are in, where
// the server offers it: a name, the capability the server names it by, and
// the request's method and parameters (the visible lines: a screen around
// the edited line).
struct FollowUp {
  const char* name;
  // Kept with its quotes, so that the search in the initialize response matches a whole key and
  // not part of a longer name.
  const char* capability;
  const char* method;
  bool range;  // the request takes the visible range
};
// The order here is the order in which the requests are sent after an edit, and an entry's
// position is also its index into the timings in main.
constexpr FollowUp kFollowUps[] = {
    {"semantic tokens", "\"semanticTokensProvider\"", "textDocument/semanticTokens/full", false},
    {"inlay hints", "\"inlayHintProvider\"", "textDocument/inlayHint", true},
    {"code lens", "\"codeLensProvider\"", "textDocument/codeLens", false},
};
// Split evenly around the edited line, so it should stay even.
constexpr int kVisibleLines = 60;

std::string follow_up(const FollowUp& f, int id, const std::string& uri, int middle) {
  std::string params = R"({"textDocument":{"uri":)" + json_string(uri) + "}";
  if (f.range)
    params += R"(,"range":{"start":{"line":)" + std::to_string(std::max(0, middle - kVisibleLines / 2)) +
              R"(,"character":0},"end":{"line":)" + std::to_string(middle + kVisibleLines / 2) + R"(,"character":0}})";
  params += "}";
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + f.method + R"(","params":)" + params +
         "}";
}

// An insertion replaces the empty range at column 0 with a blank; a removal replaces columns 0 to
// 1 with nothing. The removal deletes whatever stands first in the line, so it must follow an
// insertion at the same line.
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
  // Made absolute before the first run of the command line, which changes the working folder.
  const std::string server_program = absolute(argv[1]), tarnel = absolute(argv[2]), path = absolute(argv[3]);
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string name = path.substr(path.rfind('/') + 1);
  // Used three times over: for the command line's runs, for the edits alone and for the edits with
  // follow-ups.
  const int edits = argc > 4 ? std::atoi(argv[4]) : 30;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const int middle = static_cast<int>(std::count(source.begin(), source.end(), '\n') / 2);
  const std::string uri = "file://" + path;

  std::vector<double> cli;
  // These runs finish before the server is started, so the two do not compete for the machine.
  for (int i = 0; i < edits; ++i) cli.push_back(run_cli(tarnel.c_str(), folder, name));

  Server server(server_program.c_str());
  server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":)" +
              std::to_string(getpid()) + R"(,"clientInfo":{"name":"tarnel_lsp_latency"},"rootUri":)" +
              json_string("file://" + folder) + R"(,"rootPath":)" + json_string(folder) +
              R"(,"workspaceFolders":[{"uri":)" + json_string("file://" + folder) + R"(,"name":"bench"}],"trace":"off",)" +
              R"("capabilities":)" + kClientCapabilities + "}}");
  // The protocol has the client hold back its other messages until the initialize request is
  // answered, and this answer also lists what the server offers.
  const std::string offered = server.await_response(1);
  std::vector<const FollowUp*> follow_ups;
  for (const FollowUp& f : kFollowUps)
    if (offered.find(f.capability) != std::string::npos) follow_ups.push_back(&f);
  // There is a slot for each table entry, offered or not; one that stays empty is reported as not
  // offered.
  std::vector<std::vector<double>> asked(std::size(kFollowUps));
  int next_id = 100;
  server.send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  // Started before the message is built, so escaping and sending the whole source are part of the
  // opening time.
  auto start = Clock::now();
  server.send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" +
              json_string(uri) + R"(,"languageId":"a51","version":1,"text":)" + json_string(source) + "}}}");
  server.await_version(1);
  const double opened = ms_since(start);

  // The edits alone, then as many again, each followed by what an editor
  // asks next: that work leaves the next edit's run colder.
  std::vector<double> lsp, lsp_followed;
  // The opened document is version 1, so even versions insert the blank and odd ones remove it.
  // With 30 edits the loop runs through versions 2 to 61 and leaves the source as it was.
  int version = 1;
  for (int i = 0; i < 2 * edits; ++i) {
    const bool followed = i >= edits;
    ++version;
    start = Clock::now();
    server.send(change(uri, version, middle, version % 2 == 0));
    server.await_version(version);
    (followed ? lsp_followed : lsp).push_back(ms_since(start));
    // The edit's time has already been stored at this point, so the requests below do not enter
    // it.
    if (!followed) continue;
    for (const FollowUp* f : follow_ups) {
      const int id = next_id++;
      const auto asked_at = Clock::now();
      server.send(follow_up(*f, id, uri, middle));
      // An error would come back without the work being done, so its time is not recorded and the
      // benchmark stops.
      if (server.await_response(id).find("\"error\":") != std::string::npos)
        fail(std::string(f->method) + " was answered with an error");
      // The pointers lead into kFollowUps itself, so the difference is the entry's index there,
      // even if an earlier entry was not offered.
      asked[static_cast<std::size_t>(f - kFollowUps)].push_back(ms_since(asked_at));
    }
  }
  start = Clock::now();
  // Nothing is read between the sends. The burst starts on an even version, an insertion, and its
  // 20 edits are ten pairs, so the text again ends unchanged.
  for (int i = 0; i < 20; ++i) {
    ++version;
    server.send(change(uri, version, middle, version % 2 == 0));
  }
  // Waits for the last version alone: a result of 1 means that the server published once for the
  // whole burst, while one publication per edit would give 20.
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
  std::printf("  ratio, edit to command line:        %.2f (target: at most 1.5)\n", lsp_median / cli_median);
  // Without an offered request the second half of the edits had nothing between them, so there is
  // no separate figure to show.
  if (!follow_ups.empty()) {
    const double followed_median = median(lsp_followed);
    std::printf("  the same, each edit followed by the requests below: median %7.2f ms, ratio %.2f\n",
                followed_median, followed_median / cli_median);
  }
  for (std::size_t k = 0; k < std::size(kFollowUps); ++k) {
    if (asked[k].empty()) {
      std::printf("  after each edit, %-18s not offered by the server\n", kFollowUps[k].name);
      continue;
    }
    std::printf("  after each edit, %-18s median %7.2f ms, max %7.2f ms (not in the edit's time)\n",
                kFollowUps[k].name, median(asked[k]), *std::max_element(asked[k].begin(), asked[k].end()));
  }
  std::printf("  burst of 20 edits sent at once:     %7.2f ms, %d publication%s\n", burst, publications,
              publications == 1 ? "" : "s");
  // The verdict rests on the edits without follow-ups: medians of 6 ms and 4 ms give exactly 1.5
  // and still pass. The limit is also written in the ratio line's text above, so change both
  // together.
  return lsp_median <= 1.5 * cli_median ? 0 : 1;
}
