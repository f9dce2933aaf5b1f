// libFuzzer target: one input is a whole session of the language server,
// run in memory with no disk. An input that starts with "Content-Length"
// is the byte stream a client sends, framing and all; any other is a list
// of message bodies separated by "\n%%\n". The server is initialized
// first, and whatever work an input leaves is done after each message.
//
// A session fails when it crashes, hangs, trips a sanitizer, sends
// anything but a JSON-RPC 2.0 object, answers a request other than once,
// or leaves work undone after doing it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/json_rpc.h"
#include "lsp/server.h"

namespace {

using json = nlohmann::json;

constexpr std::string_view kSeparator = "\n%%\n";
constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":"fuzz","method":"initialize","params":{"rootUri":"file:///f",)"
    R"("capabilities":{"textDocument":{"rename":{"prepareSupport":true},)"
    R"("documentSymbol":{"hierarchicalDocumentSymbolSupport":true},)"
    R"("publishDiagnostics":{"relatedInformation":true}}}}})";

[[noreturn]] void fail(const char* what, const std::string& message) {
  std::fprintf(stderr, "fuzz_lsp: %s: %.500s\n", what, message.c_str());
  std::abort();
}

struct Session {
  std::map<std::string, int> answers;  // responses by id
  tarnel::lsp::Server server{[this](const std::string& body) { check(body); }, {false}};

  void check(const std::string& body) {
    const json message = json::parse(body, nullptr, false);
    if (message.is_discarded() || !message.is_object() || message.value("jsonrpc", "") != "2.0")
      fail("sent something that is not a JSON-RPC message", body);
    if (message.contains("id") && !message["id"].is_null()) ++answers[message["id"].dump()];
  }

  // A request's body: its id, or an empty string for anything else.
  static std::string id_of(std::string_view body) {
    const json message = json::parse(body.begin(), body.end(), nullptr, false);
    if (!message.is_object() || !message.contains("id") || !message.contains("method") ||
        !message["method"].is_string())
      return "";
    const json& id = message["id"];
    if (!id.is_string() && !id.is_number_integer()) return "";
    return id.dump();
  }

  void handle(std::string_view body) {
    const std::string id = id_of(body);
    const int before = id.empty() ? 0 : answers[id];
    server.handle(body);
    if (!id.empty() && !server.exited() && answers[id] != before + 1)
      fail("a request was not answered once", std::string(body));
    if (server.has_work()) server.work();
    if (server.has_work()) fail("work left undone", std::string(body));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Session session;
  session.handle(kInitialize);
  if (input.starts_with("Content-Length")) {
    tarnel::lsp::MessageReader reader;
    // Fed in pieces of 61 bytes, as a pipe may deliver them.
    for (std::size_t at = 0; at < input.size() && !session.server.exited(); at += 61) {
      reader.feed(input.substr(at, 61));
      while (auto next = reader.next()) {
        if (auto* body = std::get_if<std::string>(&*next))
          session.handle(*body);
        else
          session.server.bad_frame(std::get<tarnel::lsp::BadFrame>(*next).why);
        if (session.server.exited()) break;
      }
    }
  } else {
    std::string_view rest = input;
    while (!session.server.exited()) {
      const std::size_t cut = rest.find(kSeparator);
      session.handle(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + kSeparator.size());
    }
  }
  return 0;
}
