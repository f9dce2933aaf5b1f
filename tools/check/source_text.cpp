// Lines and tokens of the raw text, after the scanner's rules.
#include "check/source_text.h"

#include "driver/face.h"

namespace tarnel::check {
namespace {

// Cuts a source into lines and each line into tokens that keep their columns in the raw text.
// Block comments and strings can span lines, so tokenize must be given the lines in order with one
// ScanState passed along. Lines and tokens are views into existing text, not copies, so the
// SourceText behind them must outlive them unchanged.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

}  // namespace

SourceText::SourceText(std::string bytes) : bytes_(std::move(bytes)) {
  std::string_view text(bytes_);
  text = text.substr(0, text.find('\x1A'));
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (newline != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(static_cast<std::size_t>(line.data() - bytes_.data()), line.size());
    // Only text after a newline starts another line, so "a\n" is one line and not two.
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
}

std::string_view SourceText::line(int n) const {
  if (n < 1 || n > line_count()) return {};
  const auto [start, length] = lines_[static_cast<std::size_t>(n - 1)];
  return std::string_view(bytes_).substr(start, length);
}

std::vector<Token> tokenize(std::string_view line, ScanState& state) {
  std::vector<Token> tokens;
  const int n = static_cast<int>(line.size());
  // Starts afresh with each call, since the dot rule applies per line; the state that outlasts a
  // line is in ScanState.
  bool seen_reserved = false;
  auto at = [&](int i) { return i < n ? line[static_cast<std::size_t>(i)] : '\0'; };
  auto text = [&](int from, int to) { return line.substr(static_cast<std::size_t>(from), to - from); };
  int i = 0;
  while (i < n) {
    if (state.in_comment) {
      while (i < n && line[static_cast<std::size_t>(i)] != '}') ++i;
      if (i == n) break;
      ++i;
      state.in_comment = false;
      // Code after a closed block comment counts as a line start again, so a '.' there can open a
      // directive.
      seen_reserved = false;
      continue;
    }
    if (state.quote) {
      const int start = i;
      while (i < n && line[static_cast<std::size_t>(i)] != state.quote) ++i;
      tokens.push_back({Token::string, start == 0 ? 1 : start, text(start, i)});
      if (i == n) break;  // the string goes on on the next line
      ++i;
      state.quote = 0;
      continue;
    }
    const char c = line[static_cast<std::size_t>(i)];
    const int column = i + 1;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ';' || (c == '/' && at(i + 1) == '/')) {
      break;
    } else if (c == '{') {
      state.in_comment = true;
      ++i;
    } else if (c == '"' || c == '\'') {
      // Set before the closing quote is looked for: if the line ends first, it stays set and the
      // next call resumes inside the string.
      state.quote = c;
      ++i;
      const int start = i;
      while (i < n && line[static_cast<std::size_t>(i)] != c) ++i;
      tokens.push_back({Token::string, column, text(start, i)});
      if (i < n) {
        ++i;
        state.quote = 0;
      }
    } else if (is_letter(c) || c == '_') {
      const int start = i;
      while (i < n && is_name_char(line[static_cast<std::size_t>(i)])) ++i;
      tokens.push_back({Token::word, column, text(start, i)});
      if (face::find_word(tokens.back().text)) seen_reserved = true;
    } else if (is_digit(c)) {
      const int start = i;
      while (i < n && (is_letter(line[static_cast<std::size_t>(i)]) || is_digit(line[static_cast<std::size_t>(i)])))
        ++i;
      tokens.push_back({Token::number, column, text(start, i)});
    } else if (c == '.' && !seen_reserved) {
      // The dot stays in the token's text, and a dot with no name after it still gives a directive
      // token.
      const int start = i++;
      while (i < n && (is_letter(line[static_cast<std::size_t>(i)]) || is_digit(line[static_cast<std::size_t>(i)])))
        ++i;
      tokens.push_back({Token::directive, column, text(start, i)});
    } else if ((c == '<' || c == '>') && at(i + 1) == c) {
      tokens.push_back({Token::punct, column, text(i, i + 2)});
      i += 2;
      // A shift operator counts like a reserved word here, so a later '.' on the line is
      // punctuation.
      seen_reserved = true;
    } else {
      tokens.push_back({Token::punct, column, text(i, i + 1)});
      ++i;
    }
  }
  return tokens;
}

// Reads the line with a fresh state, as if no comment or string were open from before. For MOV
// A,#1 ; x the last token is the 1 in column 8, so the result is 9; a line without tokens gives 1.
int code_end(std::string_view line) {
  ScanState state;
  int end = 0;
  for (const Token& token : tokenize(line, state)) {
    int last = token.column - 1 + static_cast<int>(token.text.size());
    // The token's text lacks its quotes: DB "AB" has the string at column 4 with two characters,
    // so it ends at 3 + 2 + 2 = 7 and the result is 8.
    if (token.kind == Token::string) last += 2;  // the quotes
    end = std::max(end, last);
  }
  return end + 1;
}

}  // namespace tarnel::check
