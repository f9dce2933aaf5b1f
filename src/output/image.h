// The code image and the listing: emit places one code byte, listout closes
// the listing line of a statement. Nothing is written in pass 1.
#pragma once

#include <cstdint>
#include <string>

#include "driver/run_state.h"
#include "output/file_writer.h"

namespace tarnel {

class Console;
class LineReader;
struct Locations;

class Output {
 public:
  static constexpr std::size_t kListLineSize = 256;
  static constexpr std::size_t kSourceColumn = 40;

  Output(const RunState& run, Locations& loc, const LineReader& reader, Console& console)
      : run_(run), loc_(loc), reader_(reader), console_(console) {}

  /// Places `code` at vcode_loc and advances it; in pass 2 also writes it.
  void emit(std::uint8_t code);
  /// Pads the listing line to 40 columns and writes it with the source line.
  void listout();

  FileWriter out_file;
  FileWriter out_lstfile;
  std::string liststr;

 private:
  void append(std::string_view text);

  const RunState& run_;
  Locations& loc_;
  const LineReader& reader_;
  Console& console_;
};

}  // namespace tarnel
