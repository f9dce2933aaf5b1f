// The words of a raw source as the assembler meets them. Names: what the
// scanner reads as identifiers, outside comments, strings, numbers and
// dot directives (EQU definition lines, which the scanner never sees, give
// the names of their text). EQU words: the runs of letters, digits and '_'
// that EQU substitution compares, in comments and strings too.
#pragma once

#include <string_view>
#include <vector>

#include "lsp/source_text.h"

namespace tarnel::lsp {

/// A stretch [begin, end) of bytes of one line.
struct Stretch {
  int line;
  int begin;
  int end;
  bool operator==(const Stretch&) const = default;
};

struct Name {
  Stretch at;
  bool reserved;  // a reserved word of the assembler (any letter case)
};

/// Every name of `text`, in order.
std::vector<Name> scan_names(const SourceText& text);

/// The EQU word of `line` that holds the byte at `column` or ends there;
/// begin == end when there is none.
Stretch equ_word_at(std::string_view line, int column);

/// Every EQU word of `text` equal to `word`, in order.
std::vector<Stretch> find_equ_words(const SourceText& text, std::string_view word);

/// An EQU definition line as the line reader takes it: its name starts the
/// line (a single blank or other character can be one), then EQU, a blank
/// and a text that ends before the first ';'.
struct EquLine {
  int name_end = 0;  // 0: the line is no definition
  int text_begin = 0;
  int text_end = 0;
};
EquLine equ_definition(std::string_view line);

/// Letters, digits and '_': the characters of an EQU word.
bool is_word_char(char c);

}  // namespace tarnel::lsp
