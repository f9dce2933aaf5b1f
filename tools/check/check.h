// The checker: the assembler's errors of one run and warnings about the
// traps in its sources that the assembler passes over in silence or reports
// without saying why, all as plain data. The checker and the language
// server share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

/// A fix offered as one of several: a few words on what it does
/// ("write MOV"), and its edits.
struct Choice {
  std::string title;
  std::vector<Edit> edits;
};

/// A place that a finding names beside its own, and what is there.
struct Related {
  int file;
  int line;    // 1-based
  int column;  // 1-based; 1 when no better one is known
  std::string message;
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
  /// Fixes that the message offers as guesses (the nearest mnemonics, a
  /// new name for a label), each complete on its own, nearest first.
  std::vector<Choice> choices = {};
  /// The assembler's code of an error (Code::none for a warning).
  face::Code code = face::Code::none;
  /// Other places the message is about: the first definition of a name
  /// defined again, the EQU definition behind a trap.
  std::vector<Related> related = {};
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

/// The edit distance of two words: insertions, deletions, substitutions
/// and swaps of two neighbours, each one edit (the nearest mnemonics, the
/// nearest names).
int edit_distance(std::string_view a, std::string_view b);

/// "file:line:column: error: message" as compilers write it, with the
/// file's name as the assembler names it, its control characters and the
/// message's escaped (\n, \t, \xNN), so that a finding is one line.
std::string format(const face::Result& result, const Finding& finding);

}  // namespace tarnel::check
