// The session's files and lines, its steps, and the checks of what comes
// back. Texts are kept as lines, each ending in a newline, and edited by
// whole lines, so the model's copy never depends on the server's arithmetic.
#include "lsp/test/session_model.h"

#include <algorithm>

#include "lsp/json_rpc.h"
#include "lsp/server.h"

namespace tarnel::lsp::testing {
namespace {

using json = nlohmann::json;

// Two programs include the two include files; inc.inc includes lib.inc.
// Each file takes its lines from the common pool and its own.
struct FileRow {
  // random_lines finds a file's row by comparing this with the uri as text, so the spelling has to
  // match the one the model sends.
  const char* uri;
  std::vector<const char*> own;
};
// open_step picks its files from this table, and random_lines uses the row it finds without a
// check, so a uri handed to the model's steps must have a row here.
const FileRow kFiles[] = {
    {"file:///s/m1.a51", {".include \"inc.inc\"", ".include \"lib.inc\"", "{ c } .include \"inc.inc\""}},
    {"file:///s/m2.a51", {".include \"inc.inc\"", ".include \"lib.inc\"", ".include \"none.inc\""}},
    {"file:///s/inc.inc", {".include \"lib.inc\"", "X EQU 5"}},
    {"file:///s/lib.inc", {"COUNT EQU 10", "Y EQU COUNT"}},
};
// No line holds a newline, since text_of adds one to each. Some leave a string or a '{' comment
// open, which changes how the lines after them are read. Two hold characters of more than one
// byte, so that columns counted in bytes and in UTF-16 units differ.
const char* const kPool[] = {
    "  NOP",
    "  FOO",
    "start: MOV A,#300",
    "  SJMP start",
    "  MOV A,,B",
    "  MOV A,#X",
    "  MOV A,#COUNT",
    "  DB 'ab",
    "_1: DJNZ R7,_1b",
    "  LJMP missing",
    "",
    "; a comment",
    "  CALL sub",
    "sub: RET",
    "  MOV A,#FFh",
    "caf\xC3\xA9: NOP",
    "{\xE2\x86\x92} MOV A,B",
    "  ORG 8",
    "loop: SJMP loop",
    "  MOV R0,#Y",
    "\tINC @r2",
    "  DB \"X\",0",
    "  DW start,sub",
    "  MOV A, #1 // c",
    "{ open",
    "SIZE EQU 8+2",
    "  MOV A,#SIZE*2",
    "buf: DS SIZE",
    "  DATA 7Eh",
    "  SJMP $",
    "  END",
    "  SETB ",
    "  mov a,",
    ".include \"",
};

// A method added here also needs its parameters built in request_step and a branch in
// check_response or check_explained; without a branch its answer is taken unchecked.
const char* const kRequests[] = {"textDocument/hover",          "textDocument/definition",
                                 "textDocument/references",     "textDocument/documentSymbol",
                                 "textDocument/completion",     "textDocument/prepareRename",
                                 "workspace/symbol",            "textDocument/signatureHelp",
                                 "textDocument/semanticTokens/full",
                                 "textDocument/codeAction",     "textDocument/inlayHint",
                                 "textDocument/codeLens",       "textDocument/semanticTokens/range",
                                 "textDocument/semanticTokens/full/delta"};
// The queries of workspace/symbol: every name, a prefix, letters in order,
// another letter case, and none that matches.
const char* const kQueries[] = {"", "st", "CNT", "lOoP", "s_b", "zzz", "caf\xC3\xA9"};

// UTF-16 units of a UTF-8 line.
int units_of(const std::string& line) {
  // Bytes of the form 10xxxxxx continue a character and count nothing; a lead byte from 0xF0 up
  // starts a character outside the BMP, which UTF-16 writes as two units. "caf\xC3\xA9: NOP" has
  // 10 bytes and 9 units.
  int units = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The bytes of `line` from unit `begin` to unit `end`.
std::string units_slice(const std::string& line, int begin, int end) {
  // Walks whole characters, counting units as units_of does, and keeps a character when its first
  // unit lies in [begin, end). In "{\xE2\x86\x92} MOV A,B" the arrow is unit 1, so [4, 7) gives
  // "MOV", although its bytes start at 6.
  std::string out;
  int unit = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (unit >= begin && unit < end) out.append(line, i, n);
    unit += c >= 0xF0 ? 2 : 1;
    i += n;
  }
  return out;
}

// The newline after the last line too makes line lines.size(), character 0 the end of the text, a
// position edits and ranges may use. No lines give an empty text.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool is_word(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

// texts_ starts as an empty map, not as null, because step() asks it whether a file is open before
// the first snapshot().
SessionModel::SessionModel(Choose choose) : choose_(std::move(choose)), texts_(std::make_shared<Texts>()) {}

// Frames a request and notes in pending_ what its answer is to be checked against. The uri and the
// earlier result id are read before `params` is moved into the message; parameters that are null,
// as for shutdown, have neither.
std::string SessionModel::request(const std::string& method, json params) {
  const int id = ++next_id_;
  json id_json = id;
  if (id % 5 == 0) id_json = std::string("s").append(std::to_string(id));  // now and then an id that is a string
  std::string uri;
  if (const auto it = params.find("textDocument"); it != params.end() && it->contains("uri"))
    uri = (*it)["uri"].get<std::string>();
  std::string previous;
  if (const auto it = params.find("previousResultId"); it != params.end()) previous = it->get<std::string>();
  // Keeps the texts as they are when the request is written. Later steps put a new map in texts_
  // and leave this one alone, so a late answer is still checked against the text it was asked
  // about. The key is the id as JSON, so the string "s5" is stored with its quotes and an answer
  // must bring the id back in the same type.
  pending_[id_json.dump()] = {method, uri, texts_, previous};
  return frame(json{{"jsonrpc", "2.0"}, {"id", id_json}, {"method", method}, {"params", std::move(params)}}.dump());
}

std::string SessionModel::notify(const std::string& method, json params) {
  return frame(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
}

std::string SessionModel::start() {
  // Hierarchical symbols are asked for because check_response reads a selectionRange from each
  // symbol, which the flat form does not have.
  return request("initialize", {{"rootUri", "file:///s"},
                                {"capabilities",
                                 {{"textDocument",
                                   {{"rename", {{"prepareSupport", true}}},
                                    {"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}}}) +
         notify("initialized", json::object());
}

// The order matters: the protocol gives exit status 0 only when shutdown came before exit. The
// shutdown request is pending like the others, so a server that leaves without answering it shows
// up in check_end.
std::string SessionModel::finish() { return request("shutdown", nullptr) + notify("exit", nullptr); }

// The frames that once left the server deaf; their bodies name no header.
std::string SessionModel::bad_frame() {
  // The first three frames give no length that can be used and raise no expected count, so a parse
  // error for one of them is a fault. The last announces 4 bytes, so its body is the unfinished
  // `{"id`, and `":0}` stays in the stream right before the next frame's header.
  switch (choose_(4)) {
    case 0:
      return "Content-Length: abc\r\n\r\n{\"id\":0}";
    case 1:
      return "X-Kind: request\r\n\r\n{\"id\":0}";
    case 2:
      return "Content-Length: 8\n\n{\"id\":0}";
    default:
      ++parse_errors_expected_;  // its cut body is read, and refused
      return "Content-Length: 4\r\n\r\n{\"id\":0}";
  }
}

std::string SessionModel::step() {
  std::string bytes;
  if (choose_(25) == 0) bytes += bad_frame();
  // With no file open the step has to be an opening: the other steps choose among the open files,
  // and a choice out of none would ask choose_ for a number below 0. Otherwise, of 20 values, 0
  // and 1 open, 2 to 9 edit, 10 closes and 11 to 19 ask.
  const std::uint32_t kind = texts_->empty() ? 0 : choose_(20);
  if (kind < 2) return bytes + open_step();
  if (kind < 10) return bytes + change_step();
  if (kind < 11) return bytes + close_step();
  return bytes + request_step();
}

SessionModel::Lines SessionModel::random_lines(const std::string& uri, int most) {
  const FileRow* row =
      std::find_if(std::begin(kFiles), std::end(kFiles), [&](const FileRow& r) { return uri == r.uri; });
  Lines lines;
  // `most` itself can come up, and so can 0, which gives an empty text or, in an edit, a plain
  // deletion.
  const int n = static_cast<int>(choose_(static_cast<std::uint32_t>(most) + 1));
  for (int i = 0; i < n; ++i) {
    // One number covers both lists, the pool first. With the pool's 34 lines and the two of
    // inc.inc it runs from 0 to 35, and 34 is that file's first own line, the include of lib.inc.
    const std::uint32_t pick = choose_(static_cast<std::uint32_t>(std::size(kPool) + row->own.size()));
    lines.push_back(pick < std::size(kPool) ? kPool[pick] : row->own[pick - std::size(kPool)]);
  }
  return lines;
}

void SessionModel::snapshot() {
  // Builds a new map instead of changing the old one, which pending requests still share. It reads
  // versions_ and history_, so a step calls it after updating them and before the next request.
  // Closed files drop out, and a range an answer gives in one of them is then not checked.
  auto texts = std::make_shared<Texts>();
  for (const auto& [uri, version] : versions_) (*texts)[uri] = history_[uri][version];
  texts_ = std::move(texts);
}

std::string SessionModel::open_step() {
  const FileRow& row = kFiles[choose_(std::size(kFiles))];
  // A file can't be opened twice, so the step becomes an edit; versions_ holds at least this file,
  // so there is one to choose.
  if (versions_.count(row.uri)) return change_step();
  // A file opened again goes on above its highest version so far: closed at 4, it returns as 5. No
  // version then stands for two texts, and a late publication can be matched to the right one.
  const int version = history_[row.uri].empty() ? 1 : history_[row.uri].rbegin()->first + 1;
  Lines lines = random_lines(row.uri, 8);
  versions_[row.uri] = version;
  history_[row.uri][version] = lines;
  snapshot();
  return notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", row.uri}, {"languageId", "a51"}, {"version", version}, {"text", text_of(lines)}}}});
}

// An edit replaces whole lines (from the start of one line to the start of
// another), or now and then the whole text.
std::string SessionModel::change_step() {
  auto it = versions_.begin();
  std::advance(it, choose_(static_cast<std::uint32_t>(versions_.size())));
  const std::string uri = it->first;
  const int version = ++it->second;
  // The newest text is copied before the new version is stored; asking history_ for the new
  // version first would create it empty and make it the last entry.
  Lines lines = history_[uri].rbegin()->second;
  json change;
  // A change without a range replaces the whole document.
  if (choose_(10) == 0) {
    lines = random_lines(uri, 8);
    change = {{"text", text_of(lines)}};
  } else {
    const int count = static_cast<int>(lines.size());
    // `from` runs from 0 to count and `to` from `from` to count, so equal ends insert and from ==
    // count appends. With 3 lines, from 1, to 3 and one added line, the range is (1,0) to (3,0)
    // and 2 lines remain.
    const int from = static_cast<int>(choose_(static_cast<std::uint32_t>(count) + 1));
    const int to = from + static_cast<int>(choose_(static_cast<std::uint32_t>(count - from) + 1));
    const Lines added = random_lines(uri, 3);
    lines.erase(lines.begin() + from, lines.begin() + to);
    lines.insert(lines.begin() + from, added.begin(), added.end());
    change = {{"range", {{"start", {{"line", from}, {"character", 0}}}, {"end", {{"line", to}, {"character", 0}}}}},
              {"text", text_of(added)}};
  }
  history_[uri][version] = lines;
  snapshot();
  return notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", json::array({change})}});
}

std::string SessionModel::close_step() {
  auto it = versions_.begin();
  std::advance(it, choose_(static_cast<std::uint32_t>(versions_.size())));
  // A copy, since the erase below destroys the key the iterator points to.
  const std::string uri = it->first;
  versions_.erase(it);
  // After a reopening, check_end should compare only publications made since then. history_ keeps
  // the closed file's texts, because a publication for one of them may still be on its way.
  last_published_.erase(uri);
  snapshot();
  return notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

std::string SessionModel::request_step() {
  auto it = texts_->begin();
  std::advance(it, choose_(static_cast<std::uint32_t>(texts_->size())));
  const std::string& uri = it->first;
  const Lines& lines = it->second;
  const std::string method = kRequests[choose_(std::size(kRequests))];
  if (method == "textDocument/documentSymbol" || method == "textDocument/semanticTokens/full" ||
      method == "textDocument/codeLens")
    return request(method, {{"textDocument", {{"uri", uri}}}});
  if (method == "textDocument/semanticTokens/full/delta") {
    auto last = result_ids_.find(uri);  // now and then an id the server never gave
    // "none" is a key tokens_by_result_ lacks unless the server gave that id itself, so the answer
    // has to bring whole tokens; edits would be a fault in check_explained.
    const std::string previous = last == result_ids_.end() || choose_(8) == 0 ? "none" : last->second;
    return request(method, {{"textDocument", {{"uri", uri}}}, {"previousResultId", previous}});
  }
  if (method == "workspace/symbol") return request(method, {{"query", kQueries[choose_(std::size(kQueries))]}});
  const auto position = [&] {
    const int line = static_cast<int>(choose_(static_cast<std::uint32_t>(lines.size()) + 2));
    const int width = line < static_cast<int>(lines.size()) ? units_of(lines[static_cast<std::size_t>(line)]) : 0;
    return json{{"line", line}, {"character", static_cast<int>(choose_(static_cast<std::uint32_t>(width) + 2))}};
  };
  if (method == "textDocument/codeAction" || method == "textDocument/inlayHint" ||
      method == "textDocument/semanticTokens/range") {
    json start = position(), end = position();
    // The two positions are drawn independently, so they are put in order by line, then by
    // character; a range has to start no later than it ends.
    if (std::make_pair(end["line"].get<int>(), end["character"].get<int>()) <
        std::make_pair(start["line"].get<int>(), start["character"].get<int>()))
      std::swap(start, end);
    return request(method, {{"textDocument", {{"uri", uri}}},
                            {"range", {{"start", start}, {"end", end}}},
                            {"context", {{"diagnostics", json::array()}}}});
  }
  const int line = static_cast<int>(choose_(static_cast<std::uint32_t>(lines.size()) + 2));
  const int width = line < static_cast<int>(lines.size()) ? units_of(lines[static_cast<std::size_t>(line)]) : 0;
  const int character = static_cast<int>(choose_(static_cast<std::uint32_t>(width) + 2));
  return request(method, {{"textDocument", {{"uri", uri}}},
                          {"position", {{"line", line}, {"character", character}}},
                          {"context", {{"includeDeclaration", choose_(2) == 0}}}});
}

// ---------------------------------------------------------------------------
// Checks.

void SessionModel::fault(const std::string& what, const json& message) {
  // Faults are gathered and the session goes on. The message is cut to 600 bytes, so that a long
  // answer doesn't bury the rest of the report.
  faults_.push_back(what + ": " + message.dump().substr(0, 600));
}

// A range inside the lines; `lines` null: a file the model has no text of.
void SessionModel::check_range(const std::string& what, const Lines* lines, const json& range, const json& message) {
  // The file was not open when the question was asked, or is none of the model's, such as an
  // include that was never opened.
  if (!lines) return;
  for (const char* end : {"start", "end"}) {
    const int line = range[end]["line"].get<int>();
    const int character = range[end]["character"].get<int>();
    const int count = static_cast<int>(lines->size());
    // The position after the last newline is the start of an empty line.
    const int width = line < count ? units_of((*lines)[static_cast<std::size_t>(line)]) : 0;
    if (line < 0 || line > count || character < 0 || character > width)
      return fault(what + ": a range outside the text", message);
  }
}

void SessionModel::take(const json& message) {
  // Text that was no JSON arrives here as a discarded value, which is no object, so it ends as a
  // fault as well.
  if (!message.is_object() || message.value("jsonrpc", "") != "2.0")
    return fault("not a JSON-RPC 2.0 message", message);
  if (message.contains("method")) {
    const std::string method = message["method"].get<std::string>();
    if (method == "textDocument/publishDiagnostics")
      check_publication(message);
    else if (method != "window/logMessage")
      fault("an unknown notification", message);
    return;
  }
  if (!message.contains("id")) return fault("a response without an id", message);
  // JSON-RPC answers with a null id when it could not read the request's own; -32700 is its parse
  // error. Too many are a fault at once, while too few can be told only in check_end.
  if (message["id"].is_null()) {
    if (!message.contains("error") || message["error"]["code"] != -32700)
      fault("a null id but no parse error", message);
    if (++parse_errors_ > parse_errors_expected_) fault("a parse error for no cut frame", message);
    return;
  }
  auto it = pending_.find(message["id"].dump());
  if (it == pending_.end()) return fault("a response to no request, or a second one", message);
  // The entry is taken out before the answer is checked, so a second answer with the same id finds
  // nothing and is reported.
  const Pending pending = std::move(it->second);
  pending_.erase(it);
  ++answered_;
  check_response(pending, message);
}

void SessionModel::check_response(const Pending& pending, const json& message) {
  if (message.contains("error")) {
    // -32803 is the protocol's RequestFailed. Refusing a rename is a proper answer for a random
    // position; an error to any other request is a fault.
    const bool refusal = pending.method == "textDocument/prepareRename" && message["error"]["code"] == -32803;
    if (!refusal) fault(pending.method + ": an error", message);
    return;
  }
  const json& result = message["result"];
  // Looks in the texts kept with the request, not in the current ones, which later edits may have
  // changed by now.
  const auto text_of_uri = [&](const std::string& uri) -> const Lines* {
    auto it = pending.texts->find(uri);
    return it == pending.texts->end() ? nullptr : &it->second;
  };
  const Lines* lines = text_of_uri(pending.uri);
  if (pending.method == "textDocument/hover") {
    if (!result.is_null()) check_range("hover", lines, result["range"], message);
  } else if (pending.method == "textDocument/definition" || pending.method == "textDocument/references" ||
             pending.method == "workspace/symbol") {
    // A null result has no elements and passes. Each location is checked in the file it names,
    // which may be another than the one asked about.
    for (const json& location : result) {
      const json& at = pending.method == "workspace/symbol" ? location["location"] : location;
      check_range(pending.method, text_of_uri(at["uri"].get<std::string>()), at["range"], message);
    }
  } else if (pending.method == "textDocument/documentSymbol") {
    for (const json& symbol : result) {
      check_range("documentSymbol", lines, symbol["selectionRange"], message);
      // An EQU line whose name is itself replaced defines another name than
      // the one written ("Y EQU COUNT" below "Y EQU COUNT" defines COUNT).
      const json& at = symbol["selectionRange"];
      // 14 is the protocol's kind for a constant. The line is compared with the number of lines
      // first because units_slice is given that line by index.
      if (lines && symbol["kind"] != 14 && at["start"]["line"] == at["end"]["line"] &&
          at["start"]["line"].get<std::size_t>() < lines->size() &&
          units_slice((*lines)[at["start"]["line"].get<std::size_t>()], at["start"]["character"].get<int>(),
                      at["end"]["character"].get<int>()) != symbol["name"].get<std::string>())
        fault("documentSymbol: the name is not the text at its range", message);
    }
  } else if (pending.method == "textDocument/prepareRename") {
    if (result.is_null()) return;
    check_range("prepareRename", lines, result["range"], message);
    const json& at = result["range"];
    if (lines && at["start"]["line"].get<std::size_t>() < lines->size() &&
        units_slice((*lines)[at["start"]["line"].get<std::size_t>()], at["start"]["character"].get<int>(),
                    at["end"]["character"].get<int>()) != result["placeholder"].get<std::string>())
      fault("prepareRename: the placeholder is not the text at its range", message);
  } else if (pending.method == "textDocument/completion") {
    if (!result.contains("items") || !result["items"].is_array()) fault("completion: no items", message);
  } else if (pending.method == "textDocument/signatureHelp") {
    // The index must name an existing signature, so an answer with an empty list is a fault too;
    // no help is to be null.
    if (!result.is_null() && result["activeSignature"].get<std::size_t>() >= result["signatures"].size())
      fault("signatureHelp: the active form is none of them", message);
  } else {
    // initialize and shutdown come this way as well and match no branch there: for them it is
    // enough that an answer came and was no error.
    check_explained(pending, lines, result, message);
  }
}

// The answers that explain a text beside its notes: quick fixes, the
// listing's hints, label counts and semantic tokens (whole, of a range, or
// the edits of a delta to the tokens of an earlier answer).
void SessionModel::check_explained(const Pending& pending, const Lines* lines, const json& result, const json& message) {
  const auto text_of_uri = [&](const std::string& uri) -> const Lines* {
    auto it = pending.texts->find(uri);
    return it == pending.texts->end() ? nullptr : &it->second;
  };
  if (pending.method == "textDocument/codeAction") {
    for (const json& action : result) {
      // The diagnostics belong to the file asked about, but the edits are grouped by uri and may
      // reach into other files, each checked in its own text.
      for (const json& d : action["diagnostics"]) check_range("codeAction", lines, d["range"], message);
      for (const auto& [uri, edits] : action["edit"]["changes"].items())
        for (const json& edit : edits) check_range("codeAction: an edit", text_of_uri(uri), edit["range"], message);
    }
  } else if (pending.method == "textDocument/inlayHint") {
    // A hint has one position, so it is checked as an empty range.
    for (const json& hint : result)
      check_range("inlayHint", lines, {{"start", hint["position"]}, {"end", hint["position"]}}, message);
  } else if (pending.method == "textDocument/codeLens") {
    for (const json& lens : result) check_range("codeLens", lines, lens["range"], message);
  } else if (pending.method == "textDocument/semanticTokens/range") {
    check_semantic_tokens(lines, result["data"], message);
  } else if (pending.method == "textDocument/semanticTokens/full" ||
             pending.method == "textDocument/semanticTokens/full/delta") {
    json data = result.contains("data") ? result["data"] : json::array();
    if (result.contains("edits")) {
      // The base is the answer named when the request was written. result_ids_ may have moved on
      // since, as requests are sent without waiting for answers, and so tokens_by_result_ keeps
      // the earlier answers too.
      auto before = tokens_by_result_.find(pending.previous);
      if (before == tokens_by_result_.end()) return fault("semanticTokens: a delta to no tokens given", message);
      data = before->second;
      for (const json& edit : result["edits"]) {
        const std::size_t start = edit["start"].get<std::size_t>(), deleted = edit["deleteCount"].get<std::size_t>();
        // Offsets count numbers, not tokens. With 10 numbers, start 5, deleteCount 5 and 10 new
        // ones, the first 5 stay and 15 result. An edit past the end is refused before the
        // iterator below could leave the array.
        if (start + deleted > data.size()) return fault("semanticTokens: a delta past the tokens", message);
        json spliced(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(start));
        for (const json& n : edit["data"]) spliced.push_back(n);
        for (std::size_t i = start + deleted; i < data.size(); ++i) spliced.push_back(data[i]);
        data = std::move(spliced);
      }
    }
    // The check comes before the store, which moves `data` away. The stored array is the spliced
    // one, so the next delta builds on whole tokens.
    check_semantic_tokens(lines, data, message);
    if (result.contains("resultId")) {
      const std::string id = result["resultId"].get<std::string>();
      // request_step sends this id with the file's next delta request. Answers for a range don't
      // come here and never serve as a base.
      result_ids_[pending.uri] = id;
      tokens_by_result_[id] = std::move(data);
    }
  }
}

// Semantic tokens lie on the lines of the text, in order, each inside its line.
void SessionModel::check_semantic_tokens(const Lines* lines, const json& data, const json& message) {
  if (!data.is_array() || data.size() % 5 != 0) return fault("semanticTokens: the data is not five numbers a token", message);
  if (!lines) return;
  std::size_t line = 0;
  int start = 0;
  for (std::size_t i = 0; i < data.size(); i += 5) {
    const std::size_t delta = data[i].get<std::size_t>();
    // A start counts from the previous token's start on the same line, and from the line's
    // beginning after a line change. In "  MOV A,B", (0,2,3) is MOV at 2 and (0,4,1) after it is A
    // at 6, ending at 7.
    start = delta ? data[i + 1].get<int>() : start + data[i + 1].get<int>();
    line += delta;
    const int end = start + data[i + 2].get<int>();
    // The line is tested first, as units_of is then given that line by index.
    if (line >= lines->size() || end > units_of((*lines)[line]) || data[i + 2].get<int>() <= 0)
      return fault("semanticTokens: a token outside its line", message);
  }
}

// A publication that names a version is of that version's text: its ranges
// lie inside it, and a message that quotes a word sits on that word.
void SessionModel::check_publication(const json& message) {
  const json& params = message["params"];
  const std::string uri = params["uri"].get<std::string>();
  if (!params.contains("version")) {
    // Without a version there is no telling which text the ranges belong to. That is accepted for
    // a file that is not open, or for an empty list.
    if (versions_.count(uri) && !params["diagnostics"].empty())
      fault("an open file's publication without a version", message);
    return;
  }
  const int version = params["version"].get<int>();
  auto known = history_.find(uri);
  // history_ also holds older versions and those of closed files, so a publication that was
  // overtaken by an edit or a closing is still checked against its own text.
  if (known == history_.end() || !known->second.count(version))
    return fault("a publication of a version never sent", message);
  if (auto open = versions_.find(uri); open != versions_.end()) last_published_[uri] = version;
  const Lines& lines = known->second[version];
  for (const json& d : params["diagnostics"]) {
    check_range("publishDiagnostics", &lines, d["range"], message);
    const std::string text = d["message"].get<std::string>();
    if (text.size() < 3 || text[0] != '\'') continue;
    // From "'FOO' is ..." this takes FOO: the second quote is at 4, so the length is 3. A quoted
    // text that is no word, such as an operator, is skipped below.
    const std::string word = text.substr(1, text.find('\'', 1) - 1);
    const json& at = d["range"];
    const std::size_t line = at["start"]["line"].get<std::size_t>();
    if (!is_word(word) || line >= lines.size()) continue;
    if (units_slice(lines[line], at["start"]["character"].get<int>(), at["end"]["character"].get<int>()) != word)
      fault("publishDiagnostics: a note that is not on the word it names in version " + std::to_string(version),
            message);
  }
}

void SessionModel::check_end(bool settled) {
  // take() removes what was answered, so whatever is left here never got its answer.
  for (const auto& [id, pending] : pending_) faults_.push_back("unanswered: " + pending.method + " " + id);
  if (parse_errors_ != parse_errors_expected_)
    faults_.push_back("parse errors: " + std::to_string(parse_errors_) + " of " +
                      std::to_string(parse_errors_expected_) + " cut frames");
  for (const auto& [uri, version] : versions_) {
    // Only a server that had time to finish its work can be held to the newest version. A file
    // without a publication since it was opened is passed over below.
    if (!settled) break;
    auto it = last_published_.find(uri);
    if (it != last_published_.end() && it->second != version)
      faults_.push_back(uri + ": the last publication is of version " + std::to_string(it->second) + ", not " +
                        std::to_string(version));
  }
}

std::vector<std::string> run_session_in_process(SessionModel::Choose choose, int steps) {
  // The model draws from the same `choose` as the batches and pieces below, so with a seeded
  // generator behind it the seed fixes the whole run, and one more draw anywhere changes what
  // follows it.
  SessionModel model(choose);
  Server server(
      [&](const std::string& body) {
        const json message = json::parse(body, nullptr, false);
        model.take(message);
      },
      {false});
  MessageReader reader;
  const auto deliver = [&](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size() && !server.exited();) {
      // Pieces of 1 byte up to all that is left, so headers and bodies reach the reader cut at
      // arbitrary places.
      const std::size_t piece = 1 + choose(static_cast<std::uint32_t>(bytes.size() - at));
      reader.feed(std::string_view(bytes).substr(at, piece));
      at += piece;
      while (auto next = reader.next()) {
        if (auto* body = std::get_if<std::string>(&*next))
          server.handle(*body);
        else
          server.bad_frame(std::get<BadFrame>(*next).why);
        // Frames after the exit must not reach the server; the outer loop stops for the same
        // reason.
        if (server.exited()) break;
      }
    }
  };
  deliver(model.start());
  for (int done = 0; done < steps;) {
    std::string bytes;
    // Up to 12 steps go in before the server may do its work, so requests meet edits whose work is
    // still waiting.
    for (std::uint32_t n = 1 + choose(12); n > 0 && done < steps; --n, ++done) bytes += model.step();
    deliver(bytes);
    // One call has to finish the work; anything left after it is a fault and ends the run early.
    // As nothing waits when finish() is sent, check_end can be told that the session has settled.
    if (server.has_work()) server.work();
    if (server.has_work()) {
      std::vector<std::string> faults = model.faults();
      faults.push_back("work left undone after the work");
      return faults;
    }
  }
  deliver(model.finish());
  model.check_end(true);
  if (!server.exited() || server.exit_status() != 0) {
    std::vector<std::string> faults = model.faults();
    faults.push_back("no clean exit after shutdown and exit");
    return faults;
  }
  return model.faults();
}

}  // namespace tarnel::lsp::testing
