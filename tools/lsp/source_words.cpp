// A line-by-line scan that carries the scanner's state across lines (a
// block comment or a string may span several); EQU definition lines are
// skipped as the line reader swallows them, whatever state the scan is in.
#include "lsp/source_words.h"

#include "driver/face.h"

namespace tarnel::lsp {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

int lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

class NameScan {
 public:
  explicit NameScan(std::vector<Name>& out) : out_(out) {}

  // Scans [begin, end) of line `n`; the state goes on into the next call.
  void scan(int n, std::string_view s, int begin, int end) {
    int i = begin;
    while (i < end) {
      if (in_ == In::comment) {
        while (i < end && s[i] != '}') ++i;
        if (i < end) ++i, in_ = In::code;
        continue;
      }
      if (in_ == In::string) {
        while (i < end && s[i] != delimiter_) ++i;
        if (i < end) ++i, in_ = In::code;
        continue;
      }
      i = code(n, s, i, end);
    }
  }

  // The end of a line: a newline in code is an EOL; in a comment or a
  // string it is text.
  void line_end() {
    if (in_ == In::code) prevtoken_ = false;
  }
  // A text scanned on its own (an EQU text): nothing spans its end.
  void reset() { in_ = In::code, prevtoken_ = false; }

 private:
  enum class In { code, comment, string };

  // One token of code starting at `i`; returns where the next one starts.
  int code(int n, std::string_view s, int i, int end) {
    const char c = s[i];
    if (c == '{') {
      prevtoken_ = false;
      in_ = In::comment;
      return i + 1;
    }
    if (c == ';' || (c == '/' && i + 1 < end && s[i + 1] == '/')) {
      prevtoken_ = false;
      return end;
    }
    if (c == '"' || c == '\'') {
      in_ = In::string;
      delimiter_ = c;
      return i + 1;
    }
    if (is_digit(c)) return number(s, i, end);
    if (c == '.') {
      if (prevtoken_) return i + 1;
      ++i;
      while (i < end && (is_letter(s[i]) || is_digit(s[i]))) ++i;  // a directive name
      return i;
    }
    if (is_letter(c) || c == '_') {
      int j = i;
      while (j < end && is_name_char(s[j])) ++j;
      const bool reserved = face::find_word(s.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i)));
      if (reserved) prevtoken_ = true;
      out_.push_back({{n, i, j}, reserved});
      return j;
    }
    if ((c == '<' || c == '>') && i + 1 < end && s[i + 1] == c) {
      prevtoken_ = true;
      return i + 2;
    }
    return i + 1;
  }

  // A number literal: "0x" and hexadecimal digits, or the digits of any
  // radix and a suffix; what follows starts the next token (12x is 12, x).
  static int number(std::string_view s, int i, int end) {
    if (s[i] == '0' && i + 1 < end && s[i + 1] == 'x') {
      i += 2;
      while (i < end && is_hex_digit(s[i])) ++i;
      return i;
    }
    while (i < end && is_hex_digit(s[i])) ++i;
    if (i < end && (lower(s[i]) == 'h' || lower(s[i]) == 'o')) ++i;
    return i;
  }

  std::vector<Name>& out_;
  In in_ = In::code;
  char delimiter_ = 0;
  bool prevtoken_ = false;
};

}  // namespace

EquLine equ_definition(std::string_view line) {
  const int n = static_cast<int>(line.size());
  if (n == 0) return {};
  int i = 0;
  if (is_word_char(line[0]))
    while (i < n && is_word_char(line[i])) ++i;
  else
    i = 1;
  const int name_end = i;
  while (i < n && is_blank(line[i])) ++i;
  int j = i;
  while (j < n && is_word_char(line[j])) ++j;
  if (j - i != 3 || lower(line[i]) != 'e' || lower(line[i + 1]) != 'q' || lower(line[i + 2]) != 'u') return {};
  if (j == n || !is_blank(line[j])) return {};
  int begin = j + 1;
  while (begin < n && is_blank(line[begin])) ++begin;
  int end = begin;
  while (end < n && line[end] != ';') ++end;
  while (end > begin && is_blank(line[end - 1])) --end;
  if (end == begin) return {};  // "EQU missing Err3": no definition
  return {name_end, begin, end};
}

std::vector<Name> scan_names(const SourceText& text) {
  std::vector<Name> names;
  NameScan scan(names);
  NameScan text_scan(names);
  for (int n = 0; n < text.line_count(); ++n) {
    const std::string_view line = text.line(n);
    if (const EquLine equ = equ_definition(line); equ.name_end > 0) {
      text_scan.reset();
      text_scan.scan(n, line, equ.text_begin, equ.text_end);
      continue;
    }
    scan.scan(n, line, 0, static_cast<int>(line.size()));
    scan.line_end();
  }
  return names;
}

Stretch equ_word_at(std::string_view line, int column) {
  const int n = static_cast<int>(line.size());
  if (column < 0 || column > n) return {0, 0, 0};
  int begin = column;
  while (begin > 0 && is_word_char(line[begin - 1])) --begin;
  int end = column;
  while (end < n && is_word_char(line[end])) ++end;
  return {0, begin, end};
}

std::vector<Stretch> find_equ_words(const SourceText& text, std::string_view word) {
  std::vector<Stretch> found;
  if (word.empty()) return found;
  for (int n = 0; n < text.line_count(); ++n) {
    const std::string_view line = text.line(n);
    for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      const bool starts = at == 0 || !is_word_char(line[at - 1]) || !is_word_char(word.front());
      const bool ends = end == line.size() || !is_word_char(line[end]) || !is_word_char(word.back());
      if (starts && ends) found.push_back({n, static_cast<int>(at), static_cast<int>(end)});
    }
  }
  return found;
}

}  // namespace tarnel::lsp
