// The recorder the face attaches to a run: it turns what the parts tell it
// into the plain Record of the face, with positions in the raw source text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/locations.h"
#include "base/recorder.h"
#include "base/run_state.h"
#include "driver/face.h"
#include "input/line_reader.h"
#include "input/source_file.h"
#include "input/source_provider.h"
#include "output/output.h"

namespace tarnel {

class RunRecord final : public Recorder {
 public:
  RunRecord(face::Record& record, const RunState& run, const CurrentSource& source, LineReader& reader,
            const Locations& loc, const Output& output, const SourceProvider& provider)
      : record_(record), run_(run), source_(source), reader_(reader), loc_(loc), output_(output), provider_(provider),
        compact_(record.compact) {}

  /// The main source is named: it is files[0], opened or not.
  void main_source() { file(); }
  /// The record keeps only what does not grow with the statements.
  bool compact() const { return record_.compact; }
  /// A pass starts: the statements and cuts kept are those of the last pass.
  void begin_pass(int pass);
  /// Pass 2 has ended, or is cut short: the statements' code bytes are
  /// taken from the image at once (more statements closed later add theirs).
  void end_pass();
  /// The string that keeps every image byte once it leaves the writer's
  /// buffer (it keeps them when a failed write has removed the file, too).
  void image_in(const std::string* bytes) { image_ = bytes; }

  void statement_listed() override { close_statement(true); }
  void error(std::string_view message) override;
  void label(std::string_view name, std::uint16_t value, bool ds) override;
  void equ(std::string_view name, std::string_view text) override;
  void include(std::string_view target) override;
  void included(bool opened) override;
  void cut(Field field, std::int16_t value, std::uint8_t byte) override;
  void org_fill(int count) override { fill_ += count; }

 private:
  // The current file's index in the record: the one named last unless an
  // include changed the name since (the first call names one).
  int file() {
    if (source_.file_changes == last_changes_) [[likely]]
      return last_file_;
    return file_named();
  }
  int file_named();
  int line() const { return source_.raw_line(); }
  // The bytes emitted since the last statement closed make a statement.
  void close_statement(bool listed);
  // A compact record's statement: its bytes join the code ranges.
  [[gnu::noinline]] void close_range();
  // A compact record keeps an include when it is the first of its target.
  bool first_include(const face::Include& include);

  face::Record& record_;
  const RunState& run_;
  const CurrentSource& source_;
  LineReader& reader_;
  const Locations& loc_;
  const Output& output_;
  const SourceProvider& provider_;
  const bool compact_;  // the record is compact

  bool placed_ = false;   // the pass writes the image (pass 2)
  std::uint16_t mark_ = 0;      // where the next statement's bytes start
  std::size_t image_mark_ = 0;  // and how many image bytes were written then
  std::size_t pass_start_ = 0;  // the image bytes written before the pass
  std::size_t code_end_ = 0;    // and at the end of its last statement
  const std::string* image_ = nullptr;
  int fill_ = 0;                // of the bytes since mark_, the ORG fill
  int pending_include_ = -1;    // the include being pushed
  int pending_line_ = 0;        // and the line it stands on
  std::unordered_set<int> included_files_;          // a compact record's included targets
  std::unordered_set<std::string> unopened_names_;  // and the names it could not open
  std::unordered_map<std::string, int> file_of_name_;
  std::string last_name_;  // the name file() found last, and its index
  int last_file_ = -1;
  unsigned last_changes_ = ~0u;  // the source's file_changes when file() looked last (none yet)
};

}  // namespace tarnel
