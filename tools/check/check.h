// The checker: the assembler's errors of one run and warnings about the
// traps in its sources that the assembler passes over in silence or reports
// without saying why, all as plain data. The checker and the language
// server share it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/face.h"

namespace tarnel::check {

enum class Severity { error, warning };

/// One edit of a fix: `length` bytes of a raw line from `column` on
/// replaced by `text` (length 0 inserts).
struct Edit {
  int file;
  int line;    // 1-based
  int column;  // 1-based
  int length;
  std::string text;
};

/// One finding at a place of the raw text the user edits.
struct Finding {
  int file;    // the index in the run's Record::files
  int line;    // 1-based
  int column;  // 1-based, a byte of the raw line; 1 when no better one is known
  Severity severity;
  std::string message;
  /// The edits that mend it, where the message states a plain fix; empty
  /// when there is none.
  std::vector<Edit> fix = {};
};

/// The findings of a recorded run, in order of file, line and column; a
/// place that a run reads twice (a file included twice) gives its findings
/// once. They come from the record alone (its texts, tokens and message
/// codes), never from the disk.
std::vector<Finding> check(const face::Result& result);
/// The findings and the tokens the checker read to find them: each file's
/// as face::tokens gives it, by the record's file index (none for a file it
/// did not look at), for a tool that answers from the same reading.
struct Checked {
  std::vector<Finding> findings;
  std::vector<std::optional<face::Tokens>> tokens;
};
Checked check_keeping_tokens(const face::Result& result);
/// The same with the texts of the record's files read from `sources` as
/// they are now, rather than those the run read.
std::vector<Finding> check(const face::Result& result, const face::Sources& sources);
/// Of those, the errors alone (the assembler's messages and the message
/// that stopped the run), in the same order: what a tool that shows no
/// warnings needs, without walking the sources.
std::vector<Finding> errors(const face::Result& result, const face::Sources& sources);

/// "file:line:column: error: message" as compilers write it, with the
/// file's name as the assembler names it, its control characters and the
/// message's escaped (\n, \t, \xNN), so that a finding is one line.
std::string format(const face::Result& result, const Finding& finding);

}  // namespace tarnel::check
