// A whole session of an editor with the server, made up as it goes: random
// but well-formed opens, edits, closes and requests over a few files that
// include one another, with now and then a frame the server cannot read.
// It keeps every text it sent, by version, and holds each message the
// server sends against them: a response against the texts as they stood
// when its request was sent, a publication against the version it names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnel::lsp::testing {

class SessionModel {
 public:
  /// `choose(n)`: a number below n (n > 0), from a seeded generator or a
  /// fuzzer's bytes.
  using Choose = std::function<std::uint32_t(std::uint32_t)>;
  explicit SessionModel(Choose choose);

  /// The framed initialize request and initialized notification.
  std::string start();
  /// The bytes of the next step: one framed message, sometimes after a
  /// frame the server cannot read.
  std::string step();
  /// The framed shutdown request and exit notification.
  std::string finish();

  /// A message the server sent, checked.
  void take(const nlohmann::json& message);
  /// At the end, when the server has nothing more to send: every request
  /// answered and, with `settled` (its work was done after the last edit),
  /// every open file's last publication of its last version.
  void check_end(bool settled);

  std::size_t unanswered() const { return pending_.size(); }
  std::size_t answered() const { return answered_; }
  void add_fault(std::string fault) { faults_.push_back(std::move(fault)); }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  using Lines = std::vector<std::string>;
  using Texts = std::map<std::string, Lines>;  // the open texts by URI
  struct Pending {
    std::string method;
    std::string uri;
    std::shared_ptr<const Texts> texts;  // as they stood when it was sent
    std::string previous;                // a semantic tokens delta's previousResultId
  };

  std::string request(const std::string& method, nlohmann::json params);
  std::string notify(const std::string& method, nlohmann::json params);
  std::string bad_frame();
  std::string open_step();
  std::string change_step();
  std::string close_step();
  std::string request_step();
  Lines random_lines(const std::string& uri, int most);
  void snapshot();

  void fault(const std::string& what, const nlohmann::json& message);
  void check_range(const std::string& what, const Lines* lines, const nlohmann::json& range,
                   const nlohmann::json& message);
  void check_response(const Pending& pending, const nlohmann::json& message);
  void check_semantic_tokens(const Lines* lines, const nlohmann::json& data, const nlohmann::json& message);
  void check_publication(const nlohmann::json& message);
  void check_explained(const Pending& pending, const Lines* lines, const nlohmann::json& result,
                       const nlohmann::json& message);

  Choose choose_;
  int next_id_ = 0;
  std::map<std::string, int> versions_;                  // of the open files
  std::map<std::string, std::map<int, Lines>> history_;  // every version sent, by URI
  std::shared_ptr<const Texts> texts_;
  std::map<std::string, Pending> pending_;     // by the id's JSON text
  std::map<std::string, int> last_published_;  // the version of each file's last publication
  std::map<std::string, std::string> result_ids_;            // each file's last semantic tokens' resultId
  std::map<std::string, nlohmann::json> tokens_by_result_;  // the data of each resultId given
  int parse_errors_expected_ = 0;
  int parse_errors_ = 0;
  std::size_t answered_ = 0;
  std::vector<std::string> faults_;
};

/// A session of `steps` steps with a server in this process, pipelined as
/// the program pipelines it: the messages of a step or several handled,
/// their bytes fed in pieces, and the work done once no more are waiting.
/// Its faults, none when it went right.
std::vector<std::string> run_session_in_process(SessionModel::Choose choose, int steps);

}  // namespace tarnel::lsp::testing
