// Dispatch of the protocol's methods, the workspace's programs kept up to
// date with the open documents, and the conversion of the analysis's plain
// answers (paths, lines, byte columns) into the protocol's (URIs, ranges in
// the agreed units).
#include "lsp/server.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "check/check.h"
#include "lsp/actions.h"
#include "lsp/listing.h"
#include "lsp/across.h"
#include "lsp/context.h"
#include "lsp/semantic.h"
#include "lsp/signature.h"
#include "lsp/uri.h"

namespace tarnel::lsp {

using json = nlohmann::json;

namespace {

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
// Also the answer to a second initialize and to requests that arrive after shutdown.
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
// For requests that are well formed but cannot be carried out; dispatch uses it for Refused.
constexpr int kRequestFailed = -32803;

// The workspace listing stops after this many entries.
constexpr int kMostEntries = 20000;
constexpr std::uintmax_t kLargestScanned = 16u << 20;  // a program larger than this is not run for its includes

// A request refused with a reason the user reads.
struct Refused {
  // Sent to the client word for word as the error's message.
  std::string why;
};

// The member at `keys` below `j`, or null when one of them is missing.
const json* member(const json& j, std::initializer_list<const char*> keys) {
  // The result points into `j` and is valid no longer than `j` is. A member that is present but
  // JSON null gives a pointer to that null, not a null pointer, so callers check the type as well.
  const json* at = &j;
  for (const char* key : keys) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

std::optional<std::string> string_at(const json& j, std::initializer_list<const char*> keys) {
  const json* at = member(j, keys);
  // A value of another type counts as missing. This is how a null "rootUri" lets initialize go on
  // to the next source.
  if (!at || !at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

int int_of(const json& j) {
  // Clamps instead of wrapping: 4294967295 becomes 2147483647, not -1. Unsigned values are tested
  // first because is_number_integer() is true for them too, and one above the signed 64-bit range
  // would turn negative below.
  if (j.is_number_unsigned()) return j.get<std::uint64_t>() > 0x7FFFFFFF ? 0x7FFFFFFF : j.get<int>();
  if (j.is_number_integer()) {
    const std::int64_t n = j.get<std::int64_t>();
    return n < -0x7FFFFFFF ? -0x7FFFFFFF : n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
  }
  // Fractions, strings and the like end up here; dispatch turns the exception into an "invalid
  // params" answer.
  throw json::type_error::create(302, "a number was expected", &j);
}

// at() throws when a member is missing, so a position is either complete or the message is
// refused.
Position position_from(const json& j) { return {int_of(j.at("line")), int_of(j.at("character"))}; }

bool is_program_file(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // Lowers ASCII letters alone, independent of the locale, so that "MAIN.A51" counts as a program
  // too.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".a51";
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int completion_kind(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::mnemonic:
    case CompletionKind::keyword:
      return 14;  // Keyword
    case CompletionKind::reg:
      return 6;  // Variable
    case CompletionKind::sfr:
      return 21;  // Constant
    case CompletionKind::bit:
      return 20;  // EnumMember
    case CompletionKind::label:
      return 18;  // Reference
    case CompletionKind::equ:
      return 21;  // Constant
    case CompletionKind::file:
      return 17;  // File
  }
  return 1;
}

int symbol_kind(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::code_label:
    case SymbolKind::local_label:
      return 12;  // Function
    case SymbolKind::data_label:
      return 13;  // Variable
    case SymbolKind::equ:
      return 14;  // Constant
  }
  return 13;
}

// The id of a message that is not JSON as a whole (a body cut short): the
// value of an "id" member of the outermost object, when it is a number or a
// plain string that stands complete before the text breaks off; else null.
json id_in(std::string_view body) {
  int depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c != '"') continue;
    const std::size_t end = body.find('"', i + 1);
    if (end == std::string_view::npos) break;
    const bool is_id = depth == 1 && body.substr(i + 1, end - i - 1) == "id";
    i = end;
    if (!is_id) continue;
    std::size_t at = end + 1;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n')) ++at;
    if (at >= body.size() || body[at] != ':') continue;
    ++at;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n')) ++at;
    std::size_t stop = at;
    if (stop < body.size() && body[stop] == '"') {
      stop = body.find('"', stop + 1);
      if (stop == std::string_view::npos || body.substr(at, stop - at).find('\\') != std::string_view::npos) break;
      return std::string(body.substr(at + 1, stop - at - 1));
    }
    if (stop < body.size() && body[stop] == '-') ++stop;
    while (stop < body.size() && body[stop] >= '0' && body[stop] <= '9') ++stop;
    if (stop == at || stop >= body.size() || stop - at > 10) break;  // no number, or one that may go on
    if (body[stop] != ',' && body[stop] != '}' && body[stop] != ' ' && body[stop] != '\r' && body[stop] != '\n') break;
    json id = json::parse(body.substr(at, stop - at), nullptr, false);
    if (id.is_discarded()) break;  // "-" alone, "01": no JSON number
    return id;
  }
  return nullptr;
}

}  // namespace

Server::Server(Send send, ServerOptions options) : send_(std::move(send)), options_(options) {}
Server::~Server() = default;

// ---------------------------------------------------------------------------
// Messages.

void Server::handle(std::string_view body) {
  json message = json::parse(body.begin(), body.end(), nullptr, false);
  if (message.is_discarded()) {
    respond_error(id_in(body), kParseError, "the message is not JSON");
    return;
  }
  dispatch(message);
}

// No request can be answered for bytes that were no frame: the client is
// told in its log.
void Server::bad_frame(std::string_view why) {
  notify("window/logMessage",
         {{"type", 1}, {"message", "tarnel-lsp: skipped bytes that are no message: " + std::string(why)}});
}

void Server::respond(const json& id, json result) {
  // Sources may hold bytes that are not UTF-8, and they reach the client in hovers, symbols and
  // messages. The default handler would throw on them; this one writes a replacement character.
  // The -1 keeps the JSON on one line.
  send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false,
                                                                                 json::error_handler_t::replace));
}

void Server::respond_written(const json& id, const std::string& result) {
  std::string body = R"({"id":)";
  body += id.dump(-1, ' ', false, json::error_handler_t::replace);
  body += R"(,"jsonrpc":"2.0","result":)";
  body += result;
  body += '}';
  send_(body);
}

void Server::respond_error(const json& id, int code, const std::string& message) {
  send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

// Carries no id, so the client sends no answer.
void Server::notify(const std::string& method, json params) {
  send_(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

void Server::dispatch(const json& message) {
  if (!message.is_object()) {
    respond_error(nullptr, kInvalidRequest, "a message is a JSON object");
    return;
  }
  const bool is_request = message.contains("id");
  json id = is_request ? message["id"] : json();
  if (!id.is_null() && !id.is_string() && !id.is_number_integer()) {
    respond_error(nullptr, kInvalidRequest, "an id is a number or a string");
    return;
  }
  const json* method_json = member(message, {"method"});
  if (!method_json || !method_json->is_string()) {
    if (is_request && (message.contains("result") || message.contains("error"))) return;  // a response: none awaited
    respond_error(id, kInvalidRequest, "the message names no method");
    return;
  }
  const std::string method = method_json->get<std::string>();
  static const json no_params = json::object();
  const json& params = message.contains("params") ? message["params"] : no_params;

  using Request = json (Server::*)(const json&);
  using Notification = void (Server::*)(const json&);
  static const std::map<std::string, Request, std::less<>> requests = {
      {"initialize", &Server::initialize},
      {"textDocument/hover", &Server::hover},
      {"textDocument/definition", &Server::definition},
      {"textDocument/references", &Server::references},
      {"textDocument/prepareRename", &Server::prepare_rename},
      {"textDocument/rename", &Server::rename},
      {"textDocument/documentSymbol", &Server::document_symbol},
      {"textDocument/completion", &Server::completion},
      {"textDocument/codeAction", &Server::code_action},
      {"textDocument/inlayHint", &Server::inlay_hint},
      {"textDocument/codeLens", &Server::code_lens},
      {"workspace/symbol", &Server::workspace_symbol},
      {"textDocument/signatureHelp", &Server::signature_help},
  };
  // Requests whose answer is written out as it is made: the semantic
  // tokens of a large file are hundreds of thousands of numbers, which a
  // JSON value would hold one by one and free after the answer, on the way
  // to the next message.
  using Written = std::string (Server::*)(const json&);
  static const std::map<std::string, Written, std::less<>> written = {
      {"textDocument/semanticTokens/full", &Server::semantic_tokens},
      {"textDocument/semanticTokens/range", &Server::semantic_tokens},
      {"textDocument/semanticTokens/full/delta", &Server::semantic_tokens_delta},
  };
  static const std::map<std::string, Notification, std::less<>> notifications = {
      {"textDocument/didOpen", &Server::did_open},
      {"textDocument/didChange", &Server::did_change},
      {"textDocument/didSave", &Server::did_save},
      {"textDocument/didClose", &Server::did_close},
      {"workspace/didChangeConfiguration", &Server::did_change_configuration},
      {"initialized", &Server::initialized},
      {"workspace/didChangeWatchedFiles", &Server::did_change_watched_files},
  };

  try {
    if (method == "exit") {
      exited_ = true;
      return;
    }
    if (!initialized_ && method != "initialize") {
      if (is_request) respond_error(id, kServerNotInitialized, "the server is not initialized");
      return;
    }
    if (shut_down_) {
      if (is_request) respond_error(id, kInvalidRequest, "the server is shut down");
      return;
    }
    if (method == "shutdown") {
      shut_down_ = true;
      if (is_request) respond(id, nullptr);
      return;
    }
    if (auto it = notifications.find(method); it != notifications.end()) {
      (this->*it->second)(params);
      if (is_request) respond(id, nullptr);
      return;
    }
    if (auto w = written.find(method); w != written.end()) {
      if (is_request) respond_written(id, (this->*w->second)(params));
      return;
    }
    auto it = requests.find(method);
    if (!is_request) return;  // an unknown notification, or a request sent without an id
    if (it == requests.end()) {
      respond_error(id, kMethodNotFound, "unknown method " + method);
      return;
    }
    if (method == "initialize" && initialized_) {
      respond_error(id, kInvalidRequest, "the server is initialized already");
      return;
    }
    respond(id, (this->*it->second)(params));
  } catch (const Refused& refused) {
    if (is_request) respond_error(id, kRequestFailed, refused.why);
  } catch (const json::exception& e) {
    if (is_request) respond_error(id, kInvalidParams, std::string("invalid params: ") + e.what());
  } catch (const std::exception& e) {
    if (is_request) respond_error(id, kInternalError, e.what());
  }
}

// ---------------------------------------------------------------------------
// The lifecycle and the documents.

json Server::initialize(const json& params) {
  initialized_ = true;
  if (const json* encodings = member(params, {"capabilities", "general", "positionEncodings"});
      encodings && encodings->is_array())
    for (const json& e : *encodings)
      if (e == "utf-8") encoding_ = Encoding::utf8;
  if (const json* h =
          member(params, {"capabilities", "textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"}))
    hierarchical_symbols_ = h->is_boolean() && h->get<bool>();
  if (const json* w = member(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"}))
    watch_files_ = w->is_boolean() && w->get<bool>();

  if (const json* related =
          member(params, {"capabilities", "textDocument", "publishDiagnostics", "relatedInformation"}))
    related_information_ = related->is_boolean() && related->get<bool>();
  if (const json* bytes = member(params, {"initializationOptions", "inlayHints", "bytes"}))
    hint_bytes_ = bytes->is_boolean() && bytes->get<bool>();

  if (auto uri = string_at(params, {"rootUri"}))
    root_ = path_of_uri(*uri);
  else if (auto path = string_at(params, {"rootPath"}); path && !path->empty() && (*path)[0] == '/')
    root_ = std::filesystem::path(*path).lexically_normal().string();
  else if (const json* folders = member(params, {"workspaceFolders"});
           folders && folders->is_array() && !folders->empty())
    if (auto uri = string_at(folders->front(), {"uri"})) root_ = path_of_uri(*uri);
  if (auto main = string_at(params, {"initializationOptions", "mainFile"}); main && !main->empty()) {
    if ((*main)[0] == '/')
      main_option_ = std::filesystem::path(*main).lexically_normal().string();
    else if (root_)
      main_option_ = (std::filesystem::path(*root_) / *main).lexically_normal().string();
  }

  json capabilities = {
      {"positionEncoding", encoding_ == Encoding::utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentSymbolProvider", true},
      {"completionProvider", {{"resolveProvider", false}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"inlayHintProvider", true},
      {"codeLensProvider", {{"resolveProvider", false}}},
      {"workspaceSymbolProvider", true},
      {"semanticTokensProvider",
       {{"legend", {{"tokenTypes", kSemanticTypes}, {"tokenModifiers", kSemanticModifiers}}},
        {"full", {{"delta", true}}},
        {"range", true}}},
      {"signatureHelpProvider", {{"triggerCharacters", {" ", ","}}}},
  };
  const json* prepare = member(params, {"capabilities", "textDocument", "rename", "prepareSupport"});
  capabilities["renameProvider"] =
      prepare && prepare->is_boolean() && prepare->get<bool>() ? json{{"prepareProvider", true}} : json(true);
  return {{"capabilities", capabilities}, {"serverInfo", {{"name", "tarnel-lsp"}, {"version", TARNEL_VERSION}}}};
}

void Server::did_open(const json& params) {
  const json& document = params.at("textDocument");
  const std::string uri = document.at("uri").get<std::string>();
  const auto path = path_of_uri(uri);
  if (!path) return;  // not a file: nothing to assemble it in
  const json* version = member(document, {"version"});
  documents_.open({uri, *path, version ? int_of(*version) : 0, document.at("text").get<std::string>()});
  relist_ = verify_ = true;
  invalidate_readings(*path);
  touch(*path);
}

void Server::did_change(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Document* document = documents_.by_uri(uri);
  if (!document) return;
  std::vector<Change> changes;
  for (const json& c : params.at("contentChanges")) {
    Change change{std::nullopt, c.at("text").get<std::string>()};
    if (const json* range = member(c, {"range"}); range && !range->is_null())
      change.range.emplace(position_from(range->at("start")), position_from(range->at("end")));
    changes.push_back(std::move(change));
  }
  const json* version = member(params, {"textDocument", "version"});
  documents_.change(uri, version && version->is_number() ? int_of(*version) : document->version, changes.data(),
                    changes.size(), encoding_);
  const std::string path = document->path;
  invalidate_readings(path);
  touch(path);
}

void Server::did_save(const json&) {
  // Other files may have been written too: every program is read again.
  for (auto& [main, analysis] : analyses_) analysis.stale = true;
  idle_.clear();
  unopened_shown_.clear();
  relist_ = verify_ = mains_dirty_ = true;
}

void Server::did_close(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Document* document = documents_.by_uri(uri);
  if (!document) return;
  const std::string path = document->path;
  semantic_results_.forget(uri);
  documents_.close(uri);
  disk_views_.erase(path);
  recoded_.erase(path);
  unopened_shown_.erase(path);
  relist_ = verify_ = mains_dirty_ = true;
  invalidate_readings(path);
  touch(path);  // its text is the disk's again
}

// The client watches the workspace's sources for the server when it can
// be asked to: a checkout or another program's write is seen at once.
void Server::initialized(const json&) {
  if (!watch_files_) return;
  json watchers = json::array();
  for (const char* glob : {"**/*.a51", "**/*.A51", "**/*.inc", "**/*.INC"}) watchers.push_back({{"globPattern", glob}});
  send_(json{{"jsonrpc", "2.0"},
             {"id", "tarnel-lsp-watch"},
             {"method", "client/registerCapability"},
             {"params",
              {{"registrations",
                {{{"id", "tarnel-lsp-watch"},
                  {"method", "workspace/didChangeWatchedFiles"},
                  {"registerOptions", {{"watchers", std::move(watchers)}}}}}}}}}
            .dump(-1, ' ', false, json::error_handler_t::replace));
}

// A file created, changed or deleted on disk: the programs that read it or
// looked for it are read again, and the workspace's list of programs.
void Server::did_change_watched_files(const json& params) {
  const json* changes = member(params, {"changes"});
  if (!changes || !changes->is_array()) return;
  for (const json& change : *changes) {
    const auto uri = string_at(change, {"uri"});
    if (!uri) continue;
    const auto path = path_of_uri(*uri);
    if (!path) continue;
    invalidate_readings(*path);
    touch(*path);
  }
  relist_ = verify_ = mains_dirty_ = true;
  unopened_shown_.clear();
}

// ---------------------------------------------------------------------------
// The workspace.

void Server::list_workspace() {
  std::set<std::string> found;
  for (const auto& [uri, document] : documents_.all())
    if (is_program_file(document.path)) found.insert(document.path);
  if (main_option_) found.insert(*main_option_);
  if (options_.disk) {
    std::set<std::string> folders;
    if (root_)
      folders.insert(*root_);
    else
      for (const auto& [uri, document] : documents_.all()) folders.insert(folder_of(document.path));
    namespace fs = std::filesystem;
    int entries = 0;
    for (const std::string& folder : folders) {
      std::error_code error;
      fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
      for (; !error && it != end && entries < kMostEntries; it.increment(error), ++entries) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (it->is_directory(error)) {
          if (name.starts_with(".") || name == "node_modules" || it.depth() >= 8 || !root_)
            it.disable_recursion_pending();
          continue;
        }
        if (is_program_file(path) && it->is_regular_file(error)) found.insert(path.lexically_normal().string());
      }
    }
  }
  programs_.assign(found.begin(), found.end());
  for (auto it = readings_.begin(); it != readings_.end();) {
    if (found.count(it->first)) {
      ++it;
      continue;
    }
    const std::string program = it->first;
    ++it;
    forget_reading(program);
  }
}

Server::Stamp Server::stamp_of(const std::string& path) const {
  if (const Document* document = documents_.by_path(path)) return {document->edit, 0};
  return disk_stamp(path);
}

Server::Stamp Server::disk_stamp(const std::string& path) const {
  struct stat status;
  if (!options_.disk || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {0, -1};
  return {0, static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000007 + status.st_mtim.tv_nsec * 31 +
                 static_cast<std::int64_t>(status.st_size)};
}

void Server::forget_reading(const std::string& program) {
  auto it = readings_.find(program);
  if (it == readings_.end()) return;
  for (const auto& [path, stamp] : it->second.named)
    if (auto named = named_by_.find(path); named != named_by_.end()) {
      named->second.erase(program);
      if (named->second.empty()) named_by_.erase(named);
    }
  readings_.erase(it);
  reads_.erase(program);
  mains_dirty_ = true;
}

// The files a run opened are the record's files; those it named and could
// not open are its includes that reached no file. Both are kept with the
// state they were found in, so that a change to any of them is seen.
void Server::keep_reading(const std::string& program, const Run& run) {
  forget_reading(program);
  const face::Record& record = run.result.record;
  std::vector<std::string>& opened = reads_[program];
  std::unordered_set<std::string> seen;
  opened.push_back(program);
  seen.insert(program);
  for (const face::File& file : record.files)
    if (seen.insert(file.path).second) opened.push_back(file.path);
  std::vector<std::string> named = opened;
  for (const face::Include& include : record.includes)
    if (include.target_file < 0)
      if (std::string path = face::resolve(run.sources, include.target); seen.insert(path).second)
        named.push_back(std::move(path));
  Reading& reading = readings_[program];
  reading.valid = true;
  reading.named.reserve(named.size());
  for (std::string& path : named) {
    named_by_[path].insert(program);
    Stamp stamp = stamp_of(path);
    reading.named.emplace_back(std::move(path), stamp);
  }
  mains_dirty_ = true;
}

void Server::invalidate_readings(const std::string& path) {
  mains_dirty_ = true;
  auto it = named_by_.find(path);
  if (it == named_by_.end()) return;
  for (const std::string& program : it->second)
    if (auto reading = readings_.find(program); reading != readings_.end()) reading->second.valid = false;
}

// Each program whose reading is out of date is run again, once; those runs
// also serve the analyses of the programs that turn out to be main files.
void Server::settle_mains() {
  if (!mains_dirty_ && !relist_ && !verify_) return;
  if (relist_) list_workspace();
  relist_ = false;
  if (verify_)
    for (auto& [program, reading] : readings_)
      for (const auto& [path, stamp] : reading.named)
        if (reading.valid && stamp_of(path) != stamp) reading.valid = false;
  verify_ = false;
  std::map<std::string, Run> runs;
  for (const std::string& program : programs_) {
    auto it = readings_.find(program);
    if (it != readings_.end() && it->second.valid) continue;
    struct stat status;
    if (!documents_.by_path(program) && options_.disk && ::stat(program.c_str(), &status) == 0 &&
        static_cast<std::uintmax_t>(status.st_size) > kLargestScanned) {
      Run none;  // too large to be read for its includes: it reads itself alone
      none.result.record.files.push_back({program, program});
      keep_reading(program, none);
      continue;
    }
    Run ran = run(program);
    keep_reading(program, ran);
    runs.emplace(program, std::move(ran));
  }
  if (graph_) work_count_.graph_steps += graph_->steps();
  graph_.emplace(reads_);
  main_of_open_.clear();
  mains_.clear();
  wanted_.clear();
  for (const auto& [uri, document] : documents_.all()) {
    const std::string main = main_of(document.path);
    main_of_open_[document.path] = main;
    mains_.insert(main);
    wanted_.insert(main);
    // An open file's notes come from every program that reads it, unless
    // the client named the main file that reads it.
    if (main_option_ && main == *main_option_) continue;
    for (const std::string& reader : graph_->readers_of(document.path)) wanted_.insert(reader);
  }
  for (const std::string& main : wanted_) {
    analyses_.try_emplace(main);
    idle_.erase(main);
  }
  // A program run again read something new: its analysis is out of date too.
  for (auto& [program, ran] : runs)
    if (wanted_.count(program)) analyses_[program] = analysis_of(program, std::move(ran));
  mains_dirty_ = false;
}

std::string Server::main_of(const std::string& path) const {
  if (main_option_ && graph_->reads(*main_option_, path)) return *main_option_;
  std::set<std::string> open;
  for (const auto& [uri, document] : documents_.all()) open.insert(document.path);
  return graph_->main_of(path, open);
}

// ---------------------------------------------------------------------------
// Programs and their diagnostics.

// A program is out of date when a file it read changes, and when a file it
// could not open appears.
void Server::touch(const std::string& path) {
  for (auto* analyses : {&analyses_, &idle_})
    for (auto& [main, analysis] : *analyses)
      if (main == path || !analysis.program || analysis.program->has_file(path) || analysis.missing.count(path))
        analysis.stale = true;
  if (auto it = main_of_open_.find(path); it != main_of_open_.end()) analyses_[it->second].stale = true;
}

// The tools never read a device, a FIFO or a folder as a source: an
// include of one is a file that cannot be opened.
Server::Run Server::run(const std::string& main) {
  Run ran;
  ran.sources.folder = folder_of(main);
  ran.sources.texts = documents_.texts();
  for (const auto& [uri, document] : documents_.all()) {
    if (!reads_disk(document)) {
      recoded_.erase(document.path);
      continue;
    }
    ran.sources.texts.erase(document.path);  // the assembler reads the file's own bytes
    recoded_[document.path] = disk_views_[document.path].shown;
  }
  ran.sources.disk = options_.disk;
  ran.sources.regular_only = true;
  face::Request request = face::request_for(file_name_of(main));
  request.sources = std::move(ran.sources);  // lent to the run, not copied: the open texts may be large
  ran.result = face::assemble(request);
  ran.sources = std::move(request.sources);
  ++work_count_.runs;
  for (const face::File& file : ran.result.record.files)
    if (const Document* document = documents_.by_path(file.path)) ran.edits.emplace(file.path, document->edit);
  if (const Document* document = documents_.by_path(main)) ran.edits.emplace(main, document->edit);
  return ran;
}

// The disk's bytes are read again when their stamp changes; the document
// is compared with what the editor shows for them when either changed.
// Bytes that are UTF-8 as they stand are the document's text when it is
// unmodified, so only the other two are compared.
bool Server::reads_disk(const Document& document) {
  if (!options_.disk) return false;
  DiskView& view = disk_views_[document.path];
  if (const Stamp stamp = disk_stamp(document.path); stamp != view.stamp) {
    view = DiskView{};
    view.stamp = stamp;
    struct stat status;
    if (stamp.second >= 0 && ::stat(document.path.c_str(), &status) == 0 &&
        static_cast<std::uintmax_t>(status.st_size) <= kLargestScanned) {
      std::ifstream in(document.path, std::ios::binary);
      std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bytes.resize(static_cast<std::size_t>(in.gcount()));
      view.shown = shown_as(bytes);
      if (view.shown != Shown::as_is) view.text = shown_text(bytes, view.shown);
    }
  }
  if (view.shown == Shown::as_is) return false;
  if (view.edit != document.edit) {
    view.edit = document.edit;
    view.matches = document.text == view.text;
  }
  return view.matches;
}

// The checker and the analysis read the texts the run read, which its
// record holds.
Server::Analysis Server::analysis_of(const std::string& main, Run ran) {
  check::Checked checked = check::check_keeping_tokens(ran.result);
  Analysis analysis;
  for (const face::Include& include : ran.result.record.includes)
    if (include.target_file < 0) analysis.missing.insert(face::resolve(ran.sources, include.target));
  analysis.program = std::make_shared<const Program>(main, std::move(ran.result), std::move(checked.findings),
                                                     std::move(checked.tokens));
  analysis.edits = std::move(ran.edits);
  analysis.stale = false;
  for (const std::string& path : analysis.program->paths()) fresh_.insert(uri_of(path));
  return analysis;
}

bool Server::has_work() const {
  if (mains_dirty_ || relist_ || verify_ || !fresh_.empty()) return true;
  for (const auto& [main, analysis] : analyses_)
    if (!wanted_.count(main) || analysis.stale || !analysis.program) return true;
  return false;
}

void Server::work() {
  settle_mains();
  for (auto it = analyses_.begin(); it != analyses_.end();)
    it = wanted_.count(it->first) ? std::next(it) : analyses_.erase(it);
  for (auto it = idle_.begin(); it != idle_.end();) it = it->second.stale ? idle_.erase(it) : std::next(it);
  for (auto& [main, analysis] : analyses_)
    if (analysis.stale || !analysis.program) analysis = analysis_of(main, run(main));
  publish();
}

// True when the analysis was assembled from the text of `path` that is
// open now (or `path` is not open).
bool Server::current(const Analysis& analysis, const std::string& path) const {
  if (analysis.stale || !analysis.program) return false;
  const Document* document = documents_.by_path(path);
  if (!document) return true;
  auto it = analysis.edits.find(path);
  return it != analysis.edits.end() && it->second == document->edit;
}

// Every file of every program gets the notes that its programs give it
// (each note once); a file that had notes and is in no program any more
// gets an empty list. A file's list is sent when it changed, or when its
// program was assembled since it was last sent, and only once every
// program that reads it was assembled from its present text: until then
// it waits, so that no list mixes notes of an older text with the new
// version's number.
void Server::publish() {
  struct Published {
    std::vector<Given> given;  // by the programs up to date with it
    bool waits = false;        // a program that reads it is not up to date with it
  };
  std::map<std::string, Published> now;
  std::vector<std::vector<Note>> all;  // the notes that `now` points to
  all.reserve(analyses_.size());
  for (const auto& [main, analysis] : analyses_) {
    if (!analysis.program) continue;
    const Program& program = *analysis.program;
    // A program here only because it reads an open file gives notes to open files alone.
    const bool of_open = mains_.count(main) > 0;
    const auto gives_to = [&](const std::string& path) { return of_open || documents_.by_path(path); };
    std::map<std::string, Given*> given;  // each file's list gets one entry of this program
    for (const std::string& path : program.paths()) {
      if (!gives_to(path)) continue;
      const std::string uri = uri_of(path);
      Published& file = now[uri];
      if (!current(analysis, path)) {
        file.waits = true;
        continue;
      }
      if (given.count(uri)) continue;
      file.given.push_back({&program, program_name(main), {}});
      given[uri] = &file.given.back();
    }
    all.push_back(program.notes());
    // The notes come file by file: each file is looked up once for a run of them.
    const std::string* last_path = nullptr;
    Given* target = nullptr;
    for (const Note& note : all.back()) {
      if (!last_path || *last_path != note.place.path) {
        last_path = &note.place.path;
        auto it = given.find(uri_of(*last_path));
        target = it != given.end() ? it->second : nullptr;
      }
      if (target) target->notes.push_back(&note);
    }
  }
  std::set<std::string> waiting;
  std::unordered_map<std::string, std::string> written;  // the diagnostics written out now, by key
  for (auto& [uri, file] : now) {
    if (file.waits) {
      if (fresh_.count(uri)) waiting.insert(uri);
      continue;
    }
    const std::vector<Merged> notes = merge_notes(file.given);
    std::string signature;  // the notes, written out to be compared
    auto last = published_.find(uri);
    std::vector<std::string> keys;
    keys.reserve(notes.size());
    ShownText at;
    for (const Merged& m : notes) {
      keys.push_back(diagnostic_key(m, at));
      signature.append(keys.back()).append("\n");
    }
    if (last != published_.end() && last->second == signature && !fresh_.count(uri)) continue;
    std::optional<int> version;
    if (const Document* document = documents_.by_uri(uri)) version = document->version;
    send_(diagnostics_message(uri, notes, keys, version, written));
    published_[uri] = std::move(signature);
  }
  diagnostic_texts_ = std::move(written);
  for (auto it = published_.begin(); it != published_.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    if (!it->second.empty())
      notify("textDocument/publishDiagnostics", {{"uri", it->first}, {"diagnostics", json::array()}});
    it = published_.erase(it);
  }
  fresh_ = std::move(waiting);
}

// The publishDiagnostics notification of `notes`, written out as notify
// writes it. An edit changes few of a file's diagnostics, so each one's
// text is kept from the publication before, by its note's key and the
// characters its range spans (which the line's text and the encoding
// decide); what diagnostic_of puts in a diagnostic must come from these
// alone. The texts written now move to `written`.
// A note written out with all that its diagnostic is made of: its place,
// severity and message, the programs named beside it, the characters its
// range spans (which the line's text and the encoding decide), its code and
// its related places.
std::string Server::diagnostic_key(const Merged& merged, ShownText& at) const {
  const Program& program = *merged.program;
  const Note& note = *merged.note;
  const auto place_key = [&](const Place& place) {
    std::string key = place.path;
    key.append(":").append(std::to_string(place.at.line)).append(":");
    key.append(std::to_string(character_in(at, program, place.path, place.at.line, place.at.begin))).append("-");
    key.append(std::to_string(character_in(at, program, place.path, place.at.line, place.at.end)));
    return key;
  };
  std::string key = merged.signature;
  key.append("|").append(merged.programs).append("|").append(place_key(note.place));
  const auto& findings = program.findings();
  if (note.finding >= 0 && note.finding < static_cast<int>(findings.size())) {
    key.append("|").append(code_name(findings[static_cast<std::size_t>(note.finding)].code));
    if (related_information_)
      for (const Related& r : related(program, note)) key.append("|").append(place_key(r.place)).append(r.message);
  }
  return key;
}

// The publishDiagnostics notification of `notes`, written out as notify
// writes it. An edit changes few of a file's diagnostics, so each one's
// text is kept from the publication before, by its key (diagnostic_key:
// whatever diagnostic_of and the programs' names put in a diagnostic must
// be in the key). The texts written now move to `written`.
std::string Server::diagnostics_message(const std::string& uri, const std::vector<Merged>& notes,
                                        const std::vector<std::string>& keys, std::optional<int> version,
                                        std::unordered_map<std::string, std::string>& written) {
  constexpr auto kReplace = json::error_handler_t::replace;
  std::string body = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[)";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Merged& m = notes[i];
    auto kept = written.find(keys[i]);
    if (kept == written.end()) {
      if (auto before = diagnostic_texts_.extract(keys[i])) {  // taken over, key and text, from the publication before
        kept = written.insert(std::move(before)).position;
      } else {
        json diagnostic = diagnostic_of(*m.program, *m.note);
        if (!m.programs.empty()) diagnostic["message"] = m.note->message + " " + m.programs;
        kept = written.emplace(keys[i], diagnostic.dump(-1, ' ', false, kReplace)).first;
      }
    }
    if (i > 0) body += ',';
    body += kept->second;
  }
  body += "],\"uri\":";
  body += json(uri).dump(-1, ' ', false, kReplace);
  if (version) body += ",\"version\":" + std::to_string(*version);
  body += "}}";
  return body;
}

std::shared_ptr<const Program> Server::program_of(const std::string& path) {
  settle_mains();
  auto open = main_of_open_.find(path);
  return program_for(open != main_of_open_.end() ? open->second : main_of(path));
}

std::shared_ptr<const Program> Server::program_for(const std::string& main) {
  settle_mains();
  if (auto it = analyses_.find(main); it != analyses_.end()) {
    if (it->second.stale || !it->second.program) {
      it->second = analysis_of(main, run(main));
      publish();
    }
    return it->second.program;
  }
  Analysis& idle = idle_[main];
  if (idle.stale || !idle.program) {  // a program of no open document: assembled for requests alone
    const std::set<std::string> before = fresh_;
    idle = analysis_of(main, run(main));
    fresh_ = before;
  }
  return idle.program;
}

std::vector<std::string> Server::programs_reading(const std::string& path, const std::string& main) const {
  std::vector<std::string> found{main};
  const auto add = [&](const std::string& program) {
    if (std::find(found.begin(), found.end(), program) == found.end()) found.push_back(program);
  };
  if (std::binary_search(programs_.begin(), programs_.end(), path)) add(path);
  if (graph_)
    for (const std::string& reader : graph_->readers_of(path)) add(reader);
  return found;
}

// Relative to the workspace's folder when it is inside it, else the file's name.
std::string Server::program_name(const std::string& main) const {
  if (root_ && main.size() > root_->size() + 1 && main.starts_with(*root_) && main[root_->size()] == '/')
    return main.substr(root_->size() + 1);
  return file_name_of(main);
}

// ---------------------------------------------------------------------------
// Positions, ranges and locations.

std::string Server::uri_of(const std::string& path) const {
  if (const Document* document = documents_.by_path(path)) return document->uri;
  return uri_of_path(path);
}

std::optional<Server::At> Server::position_of(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Position position = position_from(params.at("position"));
  const auto path = path_of_uri(uri);
  if (!path) return std::nullopt;
  auto program = program_of(*path);
  const auto text = program->text(*path);
  if (!text || position.line < 0 || position.line >= text->line_count()) return std::nullopt;
  const int column = column_at(*program, *path, position.line, position.character);
  return At{std::move(program), *path, position.line, column};
}

Shown Server::shown_in(const Program& program, const std::string& path) const {
  if (auto it = recoded_.find(path); it != recoded_.end()) return it->second;
  if (documents_.by_path(path)) return Shown::as_is;
  auto [it, fresh] = unopened_shown_.try_emplace(path, Shown::as_is);
  if (fresh)
    if (const auto text = program.text(path)) it->second = shown_as(text->bytes());
  return it->second;
}

int Server::column_at(const Program& program, const std::string& path, int n, int character) const {
  const auto text = program.text(path);
  const std::string_view line = text ? text->line(n) : std::string_view();
  const Shown shown = shown_in(program, path);
  if (shown == Shown::as_is) return byte_column(line, character, encoding_);
  return disk_column(line, n == 0, character, encoding_, shown);
}

int Server::character_in(ShownText& at, const Program& program, const std::string& path, int n, int column) const {
  if (at.program != &program || at.path != path) {
    at.program = &program;
    at.path = path;
    at.text = program.text(path);
    at.shown = shown_in(program, path);
  }
  return character_shown(at.text ? at.text->line(n) : std::string_view(), n, column, at.shown);
}

int Server::character_at(const Program& program, const std::string& path, int n, int column) const {
  const auto text = program.text(path);
  return character_shown(text ? text->line(n) : std::string_view(), n, column, shown_in(program, path));
}

// The character of byte `column` of line `n`, the line shown as `shown`.
int Server::character_shown(std::string_view line, int n, int column, Shown shown) const {
  if (shown == Shown::as_is) return character_of(line, column, encoding_);
  return shown_character(line, n == 0, column, encoding_, shown);
}

// Built member by member: a nested initializer list copies every level
// again, which a publication of many diagnostics pays for each.
json Server::range_of(const Program& program, const Place& place) const {
  auto position = [&](int column) {
    json at(json::value_t::object);
    at.emplace("line", place.at.line);
    at.emplace("character", character_at(program, place.path, place.at.line, column));
    return at;
  };
  json range(json::value_t::object);
  range.emplace("start", position(place.at.begin));
  range.emplace("end", position(place.at.end));
  return range;
}

json Server::location_of(const Program& program, const Place& place) const {
  return {{"uri", uri_of(place.path)}, {"range", range_of(program, place)}};
}

// ---------------------------------------------------------------------------
// Requests on a position or a document.

json Server::hover(const json& params) {
  const auto at = position_of(params);
  // A null result is the protocol's way to say that there is nothing to show; it is not an error.
  if (!at) return nullptr;
  const auto hover = at->program->hover(at->path, at->line, at->column);
  if (!hover) return nullptr;
  std::string text;
  for (const std::string& line : hover->lines) text += (text.empty() ? "" : "\n") + line;
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", range_of(*at->program, hover->place)}};
}

json Server::definition(const json& params) {
  const auto at = position_of(params);
  json locations = json::array();
  if (!at) return locations;
  for (const Place& place : at->program->definition(at->path, at->line, at->column))
    locations.push_back(location_of(*at->program, place));
  return locations;
}

json Server::references(const json& params) {
  const auto at = position_of(params);
  json locations = json::array();
  if (!at) return locations;
  const json* with = member(params, {"context", "includeDeclaration"});
  const bool with_definition = !with || !with->is_boolean() || with->get<bool>();
  const auto definition = definition_of_name(*at->program, at->path, at->line, at->column);
  if (!definition) {  // a local label, found by its address: in this program alone
    for (const Place& place : at->program->references(at->path, at->line, at->column, with_definition))
      locations.push_back(location_of(*at->program, place));
    return locations;
  }
  std::vector<std::shared_ptr<const Program>> held;
  for (const Found& found : references_across(members_at(*at, definition->path, held), *definition, with_definition))
    locations.push_back(location_of(*found.program, found.place));
  return locations;
}

// The programs that read `path`, the one at the position first; `held`
// keeps them alive.
std::vector<Member> Server::members_at(const At& at, const std::string& path,
                                       std::vector<std::shared_ptr<const Program>>& held) {
  std::vector<Member> members;
  const std::string main = at.program->paths().front();
  for (const std::string& program : programs_reading(path, main)) {
    held.push_back(program == main ? at.program : program_for(program));
    members.push_back({held.back().get(), program_name(program)});
  }
  return members;
}

// The notes of a file read by several programs are those it was given:
// each program's that reads it and is open or reads an open file.
std::vector<Member> Server::members_giving(const std::string& path, std::vector<std::shared_ptr<const Program>>& held) {
  held.push_back(program_of(path));
  std::vector<Member> members{{held.front().get(), program_name(held.front()->paths().front())}};
  std::vector<std::string> others;
  for (const auto& [main, analysis] : analyses_)
    if (analysis.program && analysis.program != held.front() && analysis.program->has_file(path)) others.push_back(main);
  for (const std::string& main : others) {
    held.push_back(program_for(main));
    if (held.back()) members.push_back({held.back().get(), program_name(main)});
  }
  return members;
}

json Server::prepare_rename(const json& params) {
  const auto at = position_of(params);
  if (!at) return nullptr;
  auto prepared = at->program->prepare_rename(at->path, at->line, at->column);
  // Dispatch turns this into a failed request carrying the reason, so the user learns why the name
  // cannot be changed.
  if (auto* refusal = std::get_if<Refusal>(&prepared)) throw Refused{refusal->why};
  const Place& place = std::get<Place>(prepared);
  // The columns in a place are bytes and can cut the line directly: 0 to 4 of "loop: NOP" gives
  // "loop". Only the range sent to the client is converted.
  const std::string_view line = at->program->text(place.path)->line(place.at.line);
  return {{"range", range_of(*at->program, place)},
          {"placeholder", std::string(line.substr(static_cast<std::size_t>(place.at.begin),
                                                  static_cast<std::size_t>(place.at.end - place.at.begin)))}};
}

json Server::rename(const json& params) {
  const std::string new_name = params.at("newName").get<std::string>();
  const auto at = position_of(params);
  if (!at) throw Refused{"there is nothing to rename here"};
  // A name is renamed in every program that reads the file defining it.
  const auto definition = definition_of_name(*at->program, at->path, at->line, at->column);
  std::vector<std::shared_ptr<const Program>> held;
  std::vector<Member> members;
  if (definition)
    members = members_at(*at, definition->path, held);
  else
    members.push_back({at->program.get(), program_name(at->program->paths().front())});
  const Place from = definition ? *definition : Place{at->path, {at->line, at->column, at->column}};
  auto renamed = rename_across(members, from, new_name);
  if (auto* refusal = std::get_if<Refusal>(&renamed)) throw Refused{refusal->why};
  json changes = json::object();
  for (const Renamed& r : std::get<std::vector<Renamed>>(renamed)) {
    json& edits = changes[uri_of(r.edit.place.path)];
    if (edits.is_null()) edits = json::array();
    edits.push_back({{"range", range_of(*r.program, r.edit.place)}, {"newText", r.edit.text}});
  }
  return {{"changes", std::move(changes)}};
}

json Server::document_symbol(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  json symbols = json::array();
  const auto path = path_of_uri(uri);
  if (!path) return symbols;
  const auto program = program_of(*path);
  for (const Symbol& symbol : program->symbols(*path)) {
    // The symbol's whole line, while selectionRange below covers just its name and has to lie
    // within this range.
    const json range = range_of(*program, {*path, symbol.line});
    if (hierarchical_symbols_)
      symbols.push_back({{"name", symbol.name},
                         {"detail", symbol.detail},
                         {"kind", symbol_kind(symbol.kind)},
                         {"range", range},
                         {"selectionRange", range_of(*program, {*path, symbol.name_at})}});
    else
      symbols.push_back(
          {{"name", symbol.name}, {"kind", symbol_kind(symbol.kind)}, {"location", {{"uri", uri}, {"range", range}}}});
  }
  return symbols;
}

// Every program of the workspace is asked, and the programs of open files
// that no other program reads.
json Server::workspace_symbol(const json& params) {
  constexpr std::size_t kMostSymbols = 5000;
  const std::string query = string_at(params, {"query"}).value_or("");
  settle_mains();
  std::set<std::string> mains(programs_.begin(), programs_.end());
  mains.insert(mains_.begin(), mains_.end());
  std::vector<std::shared_ptr<const Program>> held;
  std::vector<Member> members;
  for (const std::string& main : mains) {
    held.push_back(program_for(main));
    members.push_back({held.back().get(), program_name(main)});
  }
  json symbols = json::array();
  for (const WorkspaceSymbol& s : workspace_symbols(members, query)) {
    if (symbols.size() >= kMostSymbols) break;
    symbols.push_back({{"name", s.symbol.name},
                       {"kind", symbol_kind(s.symbol.kind)},
                       {"containerName", program_name(s.path)},
                       {"location", location_of(*s.program, {s.path, s.symbol.name_at})}});
  }
  return symbols;
}

json Server::completion(const json& params) {
  const auto at = position_of(params);
  json items = json::array();
  if (at) {
    const auto files = [&] {
      return options_.disk ? files_in(folder_of(at->program->paths().front())) : std::vector<std::string>{};
    };
    const auto by_context = context_completions(*at->program, at->path, at->line, at->column, files);
    for (const Completion& c : by_context ? *by_context : at->program->completions(at->path, at->line, at->column)) {
      items.push_back({{"label", c.text}, {"kind", completion_kind(c.kind)}, {"detail", c.detail}});
      if (c.replaces)
        items.back()["textEdit"] = {{"range", range_of(*at->program, {at->path, *c.replaces})}, {"newText", c.text}};
    }
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

// ---------------------------------------------------------------------------
// Code actions, codes and related places, inlay hints, code lens
// (lsp/actions.h, lsp/listing.h, Program::label_counts).

json Server::diagnostic_of(const Program& program, const Note& note) const {
  json diagnostic = {{"range", range_of(program, note.place)},
                     {"severity", note.severity == Severity::error ? 1 : 2},
                     {"source", "tarnel"},
                     {"message", note.message}};
  const auto& findings = program.findings();
  if (note.finding >= 0 && note.finding < static_cast<int>(findings.size()))
    if (const std::string_view code = code_name(findings[static_cast<std::size_t>(note.finding)].code); !code.empty())
      diagnostic["code"] = code;
  if (related_information_) {
    json places = json::array();
    for (const Related& r : related(program, note))
      places.push_back({{"location", location_of(program, r.place)}, {"message", r.message}});
    if (!places.empty()) diagnostic["relatedInformation"] = std::move(places);
  }
  return diagnostic;
}

// Quick fixes of the notes on the lines of the range, unless `only` asks
// for other kinds.
json Server::code_action(const json& params) {
  json actions = json::array();
  if (const json* only = member(params, {"context", "only"}); only && only->is_array()) {
    bool wanted = false;
    for (const json& kind : *only)
      if (kind.is_string()) wanted |= kind == "quickfix" || kind == "";
    if (!wanted) return actions;
  }
  const auto path = path_of_uri(params.at("textDocument").at("uri").get<std::string>());
  if (!path) return actions;
  const Position start = position_from(params.at("range").at("start"));
  const Position end = position_from(params.at("range").at("end"));
  std::vector<std::shared_ptr<const Program>> held;
  const std::vector<Member> members = members_giving(*path, held);
  for (const SharedFix& shared : fixes_across(members, *path, start.line, end.line)) {
    const Fix& fix = shared.fix;
    json changes = json::object();
    bool changes_anything = false;  // a mark the editor keeps out of its text (a byte-order mark) is no edit of it
    for (const Edit& edit : fix.edits) {
      json& edits = changes[uri_of(edit.place.path)];
      if (edits.is_null()) edits = json::array();
      json range = range_of(*shared.program, edit.place);
      changes_anything |= !edit.text.empty() || range["start"] != range["end"];
      edits.push_back({{"range", std::move(range)}, {"newText", edit.text}});
    }
    if (!changes_anything) continue;
    json diagnostic = diagnostic_of(*shared.program, shared.note);
    if (!shared.programs.empty()) diagnostic["message"] = shared.note.message + " " + shared.programs;
    json action = {{"title", fix.title},
                   {"kind", "quickfix"},
                   {"diagnostics", json::array({std::move(diagnostic)})},
                   {"edit", {{"changes", std::move(changes)}}}};
    if (fix.preferred) action["isPreferred"] = true;
    actions.push_back(std::move(action));
  }
  return actions;
}

json Server::inlay_hint(const json& params) {
  json hints = json::array();
  const auto path = path_of_uri(params.at("textDocument").at("uri").get<std::string>());
  if (!path) return hints;
  const Position start = position_from(params.at("range").at("start"));
  const Position end = position_from(params.at("range").at("end"));
  const auto program = program_of(*path);
  for (const LineHint& hint : line_hints(*program, *path, start.line, end.line, hint_bytes_))
    hints.push_back(
        {{"position", {{"line", hint.line}, {"character", 0}}}, {"label", hint.text}, {"paddingRight", true}});
  return hints;
}

json Server::code_lens(const json& params) {
  json lenses = json::array();
  const auto path = path_of_uri(params.at("textDocument").at("uri").get<std::string>());
  if (!path) return lenses;
  std::vector<std::shared_ptr<const Program>> held;
  const std::vector<Member> members = members_giving(*path, held);
  const Program* program = members.front().program;
  for (const LabelCount& count : label_counts_across(members, *path)) {
    const std::string title = std::to_string(count.references) + (count.references == 1 ? " reference" : " references");
    // A count to read: no command runs when it is chosen.
    lenses.push_back({{"range", range_of(*program, count.name)}, {"command", {{"title", title}, {"command", ""}}}});
  }
  return lenses;
}

// The settings under "tarnel": inlayHints.bytes.
void Server::did_change_configuration(const json& params) {
  if (const json* bytes = member(params, {"settings", "tarnel", "inlayHints", "bytes"}))
    hint_bytes_ = bytes->is_boolean() && bytes->get<bool>();
}

// The whole document, or the lines of its range; columns counted on the
// text the run read, as every range is, and past its end on the editor's
// text (which goes on after an end-of-file byte).
std::vector<std::uint32_t> Server::semantic_data(const json& params) {
  const auto path = path_of_uri(params.at("textDocument").at("uri").get<std::string>());
  if (!path) return {};
  const auto program = program_of(*path);
  int first = 0, last = 0x7FFFFFFF;
  if (const json* range = member(params, {"range"}))
    first = int_of(range->at("start").at("line")), last = int_of(range->at("end").at("line"));
  const Document* document = documents_.by_path(*path);
  const std::string_view buffer = document ? std::string_view(document->text) : std::string_view();
  const auto text = program->text(*path);
  std::vector<std::string_view> lines;  // of the open document
  for (std::size_t start = 0; document && start <= buffer.size();) {
    const std::size_t end = std::min(buffer.find('\n', start), buffer.size());
    lines.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  auto character = [&](int line, int column) {
    std::string_view at = text && line < text->line_count() ? text->line(line) : std::string_view();
    if (column > static_cast<int>(at.size()) && line < static_cast<int>(lines.size()))
      return character_of(lines[static_cast<std::size_t>(line)], column, encoding_);
    return character_at(*program, *path, line, column);  // in the editor's characters, as every range is
  };
  return encode_semantic(lsp::semantic_tokens(*program, *path, first, last, buffer), character);
}

namespace {

// {"data":[...]} and what follows it, as JSON text.
void append_numbers(std::string& out, const std::vector<std::uint32_t>& numbers) {
  const std::size_t start = out.size();
  out.resize(start + 1 + numbers.size() * 11 + 1);  // room for every number and its comma
  char* at = out.data() + start;
  *at++ = '[';
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) *at++ = ',';
    at = std::to_chars(at, at + 10, numbers[i]).ptr;
  }
  *at++ = ']';
  out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace

std::string Server::semantic_tokens(const json& params) {
  std::vector<std::uint32_t> data = semantic_data(params);
  std::string result = R"({"data":)";
  append_numbers(result, data);
  if (!member(params, {"range"})) {
    const std::string id =
        semantic_results_.keep(params.at("textDocument").at("uri").get<std::string>(), std::move(data));
    result += R"(,"resultId":)" + json(id).dump();
  }
  result += '}';
  return result;
}

std::string Server::semantic_tokens_delta(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  std::vector<std::uint32_t> data = semantic_data(params);
  const auto previous = string_at(params, {"previousResultId"});
  const auto edit = previous ? semantic_results_.edit(uri, *previous, data) : std::nullopt;
  std::string result = "{";
  if (edit) {
    result += R"("edits":[{"data":)";
    append_numbers(result, edit->data);
    result += R"(,"deleteCount":)" + std::to_string(edit->deleted) + R"(,"start":)" + std::to_string(edit->start) +
              "}]";
  } else {
    result += R"("data":)";
    append_numbers(result, data);
  }
  result += R"(,"resultId":)" + json(semantic_results_.keep(uri, std::move(data))).dump();
  result += '}';
  return result;
}

json Server::signature_help(const json& params) {
  const auto at = position_of(params);
  if (!at) return nullptr;
  const auto help = lsp::signature_help(*at->program, at->path, at->line, at->column);
  if (!help) return nullptr;
  json signatures = json::array();
  for (const Signature& form : help->forms) {
    json parameters = json::array();
    for (const auto& [begin, end] : form.parameters) parameters.push_back({{"label", {begin, end}}});
    signatures.push_back({{"label", form.label}, {"documentation", form.documentation}, {"parameters", parameters}});
  }
  return {{"signatures", signatures}, {"activeSignature", help->active}, {"activeParameter", help->parameter}};
}

}  // namespace tarnel::lsp
