// The code image and the listing: emit places one code byte, listout closes
// the listing line of a statement. Nothing is written in pass 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/locations.h"
#include "base/messages.h"
#include "base/recorder.h"
#include "base/run_state.h"
#include "output/file_writer.h"

namespace tarnel {

class Console;
class LineReader;

class Output {
 public:
  static constexpr std::size_t kListLineSize = 256;
  static constexpr std::size_t kSourceColumn = 40;

  Output(const RunState& run, Locations& loc, LineReader& reader, Console& console)
      : run_(run), loc_(loc), reader_(reader), console_(console) {
    out_file.pair_with(out_lstfile);
    out_lstfile.pair_with(out_file);
  }
  /// With standard output failed (a closed pipe, a full disk) the run ends
  /// where it stands: the outputs not finished by then are removed, as they
  /// are when a write of their own fails; those closed whole stay.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// Places `code` at vcode_loc and advances it; in pass 2 also writes it.
  void emit(std::uint8_t code) {
    if (run_.pass == 2) write_code(code);
    ++loc_.vcode_loc;
  }
  /// Pads the listing line to 40 columns and writes it with the source line;
  /// only in pass 2 and with a listing.
  void listout() {
    if (listout_works_) close_statement();
  }
  /// Called as each pass starts, with the pass and the recorder set: whether
  /// listout has anything to do in this pass.
  void begin_pass() {
    lists_ = run_.listflag != 0 && run_.pass != 1;
    listout_works_ = lists_ || recorder != nullptr;
  }

  /// The listing line being built: never kListLineSize characters or more
  /// (an append that would reach that is refused), but for the newline that
  /// closes a line of bytes.
  struct ListLine {
    char text[kListLineSize];
    std::size_t size = 0;
    void clear() { size = 0; }
  };

  FileWriter out_file{msg::kCantWriteFile};
  FileWriter out_lstfile{msg::kCantWriteListing};
  ListLine liststr;
  Recorder* recorder = nullptr;  // hears of every listed statement

 private:
  void write_code(std::uint8_t code);
  void list_line();
  void close_statement();

  const RunState& run_;
  Locations& loc_;
  LineReader& reader_;
  Console& console_;
  bool lists_ = false;  // the pass writes listing lines
  bool listout_works_ = false;
};

}  // namespace tarnel
