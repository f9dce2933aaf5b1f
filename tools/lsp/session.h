// A test session with the server in the same process: messages in as JSON,
// every message it sends kept in order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/server.h"

namespace tarnel::lsp::testing {

class Session {
 public:
  explicit Session(ServerOptions options = {false})
      : server_([this](const std::string& body) { sent.push_back(nlohmann::json::parse(body)); }, options) {}

  /// Sends a request and returns its response (the whole message).
  nlohmann::json request(const std::string& method, nlohmann::json params) {
    const int id = ++last_id_;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    for (const nlohmann::json& message : sent)
      if (message.contains("id") && message["id"] == id) return message;
    return nullptr;
  }
  void notify(const std::string& method, nlohmann::json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  void send(const nlohmann::json& message) { server_.handle(message.dump()); }
  void send_text(const std::string& body) { server_.handle(body); }

  /// Initializes with `options` as initializationOptions.
  void start(nlohmann::json params = nlohmann::json::object()) {
    params["capabilities"]["textDocument"]["rename"]["prepareSupport"] = true;
    params["capabilities"]["textDocument"]["documentSymbol"]["hierarchicalDocumentSymbolSupport"] = true;
    request("initialize", std::move(params));
    notify("initialized", nlohmann::json::object());
  }
  void open(const std::string& uri, const std::string& text, int version = 1) {
    notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "a51"}, {"version", version}, {"text", text}}}});
  }
  /// Runs the work the host runs once its input is drained.
  void drain() {
    while (server_.has_work()) server_.work();
  }

  /// The diagnostics published for `uri` since the last take(), in order.
  std::vector<nlohmann::json> published(const std::string& uri) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& m : sent)
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri)
        found.push_back(m["params"]);
    return found;
  }
  void take() { sent.clear(); }

  static nlohmann::json at(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
  }

  Server& server() { return server_; }
  std::vector<nlohmann::json> sent;

 private:
  Server server_;
  int last_id_ = 0;
};

}  // namespace tarnel::lsp::testing
