// The language server without its transport: it takes one message body at
// a time and hands every message it sends, as JSON text, to `send`. Edits
// only mark programs out of date; the host calls work() once it has no
// more input waiting, so a burst of edits costs one assembly.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driver/face.h"
#include "lsp/across.h"
#include "lsp/disk_text.h"
#include "lsp/documents.h"
#include "lsp/positions.h"
#include "lsp/program.h"
#include "lsp/semantic.h"
#include "lsp/workspace.h"

namespace tarnel::lsp {

/// What the server has done, counted: for tests that hold its work to
/// the size of what it is given.
struct WorkCount {
  std::size_t runs = 0;         // runs of the assembler
  std::size_t graph_steps = 0;  // entries the include graph looked at
};

struct ServerOptions {
  /// False: the server reads no file and lists no folder; only the open
  /// documents exist (the fuzzer's setting).
  bool disk = true;
};

class Server {
 public:
  using Send = std::function<void(const std::string& body)>;

  explicit Server(Send send, ServerOptions options = {});
  ~Server();

  /// One message: a request gets its response (or error), a notification
  /// its effect. Malformed JSON gets a parse error.
  void handle(std::string_view body);
  /// Bytes the transport could not read as a frame: a log message.
  void bad_frame(std::string_view why);

  /// Programs wait to be assembled.
  bool has_work() const;
  /// Assembles them and publishes their diagnostics.
  void work();

  WorkCount work_count() const {
    WorkCount count = work_count_;
    if (graph_) count.graph_steps += graph_->steps();
    return count;
  }

  /// The client sent "exit"; its status is 0 after a shutdown, else 1.
  bool exited() const { return exited_; }
  int exit_status() const { return shut_down_ ? 0 : 1; }

 private:
  struct Analysis {
    std::shared_ptr<const Program> program;
    std::map<std::string, std::uint64_t> edits;  // the open texts it was assembled from (Document::edit), by path
    std::set<std::string> missing;               // the paths of its includes that could not be opened
    bool stale = true;
  };
  // One run of the assembler, with the sources it was given and the open
  // texts among them.
  struct Run {
    face::Result result;
    face::Sources sources;
    std::map<std::string, std::uint64_t> edits;
  };
  // A file as a run found it: the open text it read (0 for none), else
  // the disk's modification time and size folded (-1: no regular file).
  using Stamp = std::pair<std::uint64_t, std::int64_t>;
  // What a workspace program's run read: every file it named, as found.
  struct Reading {
    std::vector<std::pair<std::string, Stamp>> named;
    bool valid = false;
  };

  void dispatch(const nlohmann::json& message);
  void respond(const nlohmann::json& id, nlohmann::json result);
  void respond_written(const nlohmann::json& id, const std::string& result);
  void respond_error(const nlohmann::json& id, int code, const std::string& message);
  void notify(const std::string& method, nlohmann::json params);

  nlohmann::json initialize(const nlohmann::json& params);
  void did_open(const nlohmann::json& params);
  void did_change(const nlohmann::json& params);
  void did_save(const nlohmann::json& params);
  void did_close(const nlohmann::json& params);
  void initialized(const nlohmann::json& params);
  void did_change_watched_files(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json references(const nlohmann::json& params);
  nlohmann::json prepare_rename(const nlohmann::json& params);
  nlohmann::json rename(const nlohmann::json& params);
  nlohmann::json document_symbol(const nlohmann::json& params);
  nlohmann::json completion(const nlohmann::json& params);
  nlohmann::json code_action(const nlohmann::json& params);
  nlohmann::json inlay_hint(const nlohmann::json& params);
  nlohmann::json code_lens(const nlohmann::json& params);
  void did_change_configuration(const nlohmann::json& params);
  nlohmann::json diagnostic_of(const Program& program, const Note& note) const;
  nlohmann::json workspace_symbol(const nlohmann::json& params);
  // Their answers as JSON text (respond_written).
  std::string semantic_tokens(const nlohmann::json& params);
  std::string semantic_tokens_delta(const nlohmann::json& params);
  std::vector<std::uint32_t> semantic_data(const nlohmann::json& params);
  nlohmann::json signature_help(const nlohmann::json& params);

  // The workspace: its .a51 files, what each one's run reads, and the
  // main file of each open document.
  void list_workspace();
  Stamp stamp_of(const std::string& path) const;
  Stamp disk_stamp(const std::string& path) const;
  void forget_reading(const std::string& program);
  void keep_reading(const std::string& program, const Run& run);
  void invalidate_readings(const std::string& path);
  void settle_mains();
  std::string main_of(const std::string& path) const;

  // Programs.
  void touch(const std::string& path);
  Run run(const std::string& main);
  Analysis analysis_of(const std::string& main, Run run);
  std::shared_ptr<const Program> program_of(const std::string& path);
  std::shared_ptr<const Program> program_for(const std::string& main);
  // The workspace's programs that read `path`, `main` (the program asked)
  // first, and the short name of a program as messages give it.
  std::vector<std::string> programs_reading(const std::string& path, const std::string& main) const;
  std::string program_name(const std::string& main) const;
  // True when the open document is its file's bytes as the editor shows
  // them but not those bytes: the run reads the disk's bytes.
  bool reads_disk(const Document& document);
  bool current(const Analysis& analysis, const std::string& path) const;
  void publish();
  // A file's text as one program read it and how the editor shows it,
  // kept while the places of one file are written out.
  struct ShownText {
    const Program* program = nullptr;
    std::string path;
    std::optional<FileText> text;
    Shown shown = Shown::as_is;
  };
  int character_in(ShownText& at, const Program& program, const std::string& path, int n, int column) const;
  int character_shown(std::string_view line, int n, int column, Shown shown) const;
  std::string diagnostic_key(const Merged& merged, ShownText& at) const;
  std::string diagnostics_message(const std::string& uri, const std::vector<Merged>& notes,
                                  const std::vector<std::string>& keys, std::optional<int> version,
                                  std::unordered_map<std::string, std::string>& written);

  // The edge between the protocol's words and the analysis's.
  struct At {
    std::shared_ptr<const Program> program;
    std::string path;
    int line = 0;
    int column = 0;
  };
  std::optional<At> position_of(const nlohmann::json& params);
  // The programs that give `path` its notes, the one it is shown in first;
  // `held` keeps them alive.
  std::vector<Member> members_giving(const std::string& path, std::vector<std::shared_ptr<const Program>>& held);
  std::vector<Member> members_at(const At& at, const std::string& path,
                                 std::vector<std::shared_ptr<const Program>>& held);
  nlohmann::json range_of(const Program& program, const Place& place) const;
  nlohmann::json location_of(const Program& program, const Place& place) const;
  std::string uri_of(const std::string& path) const;
  // Columns of a program's line `n` of `path`, in the characters the
  // editor shows (the buffer's, or for a file not open its bytes decoded).
  Shown shown_in(const Program& program, const std::string& path) const;
  int column_at(const Program& program, const std::string& path, int n, int character) const;
  int character_at(const Program& program, const std::string& path, int n, int column) const;

  Send send_;
  ServerOptions options_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  Encoding encoding_ = Encoding::utf16;
  bool hierarchical_symbols_ = false;
  bool related_information_ = false;  // the client shows a diagnostic's relatedInformation
  bool hint_bytes_ = false;           // the inlay hints show the bytes beside the address
  bool watch_files_ = false;  // the client registers file watchers for the server
  std::optional<std::string> root_;
  std::optional<std::string> main_option_;

  Documents documents_;
  std::vector<std::string> programs_;                                // the workspace's .a51 files
  std::map<std::string, Reading> readings_;                          // of each of them
  std::map<std::string, std::vector<std::string>> reads_;            // the files each of their runs opened
  std::unordered_map<std::string, std::set<std::string>> named_by_;  // the programs whose runs named a path
  std::optional<IncludeGraph> graph_;                                // over reads_
  bool relist_ = true;                                               // the workspace's files may have changed
  bool verify_ = true;                                               // files on disk may have changed
  bool mains_dirty_ = true;                                          // a reading or the open documents changed
  std::map<std::string, std::string> main_of_open_;                  // the main file of each open document, by path
  std::map<std::string, Analysis> analyses_;                         // by main file
  std::set<std::string> mains_;                                      // the main files of open documents
  std::set<std::string> wanted_;                                     // those, and every program reading an open file
  std::map<std::string, Analysis> idle_;                             // programs assembled for a request alone
  struct DiskView {
    Stamp stamp{0, -2};
    Shown shown = Shown::as_is;
    std::string text;        // as the editor shows it, when not as is
    std::uint64_t edit = 0;  // the document's text last compared with it
    bool matches = false;
  };
  std::map<std::string, DiskView> disk_views_;                       // of open documents, by path
  std::map<std::string, Shown> recoded_;                             // open documents whose runs read the disk's bytes
  mutable std::map<std::string, Shown> unopened_shown_;              // files not open, as the editor would show them
  std::map<std::string, std::string> published_;                     // the diagnostics last sent, by URI
  std::unordered_map<std::string, std::string> diagnostic_texts_;    // each of them written out, by its key
  std::set<std::string> fresh_;                                      // URIs whose program was assembled since
  WorkCount work_count_;
  SemanticResults semantic_results_;  // the last semantic tokens sent, for their deltas
};

}  // namespace tarnel::lsp
