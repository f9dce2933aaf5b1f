// The face's reading of raw source texts: a text cut into lines, a line cut
// into tokens, and the record completed from the texts the run read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/face.h"

namespace tarnel::face {

/// The scanner's state between lines: inside a block comment or a string.
struct ScanState {
  bool in_comment = false;
  char quote = 0;  // the delimiter of the string that goes on, or 0
};

/// The bytes of a file as the assembler reads them, cut into lines.
Text text_of(std::string bytes);

/// Appends the tokens of `line` (line `number` of its text, its first byte
/// at column base + 1), `state` carried from the line before.
void scan_line(std::string_view line, int number, int base, ScanState& state, std::vector<Token>& out);


/// After a recorded run: the texts of its files, read from `sources` as the
/// run read them, then what read_texts adds, every position first kept
/// inside its file's text.
void complete_run_record(Record& record, const Sources& sources);

/// After a recorded run that keeps no texts: its messages' codes alone.
void complete_codes(Record& record);

}  // namespace tarnel::face
