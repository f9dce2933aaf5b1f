// Reading the listing: byte lines of 12 fields, and a statement's last line
// with up to 11 fields, blanks to column 40 and the source text from column 41.
#include "image/code_ranges.h"

#include <string>

namespace tarnel::image {
namespace {

constexpr std::size_t kTextColumn = 40;  // the source text starts here (0-based)
constexpr std::size_t kFieldsPerLine = 12;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Where the statement of `text`, the last line of a statement, starts: 0, or
// just after the first '}' when the line began inside a { } comment. Read
// from its start, such a line shows a '}' outside comments and strings, or
// a comment or string that does not end on it; neither can be, since no
// statement holds a '}' and the statement ends on this line.
std::size_t statement_start(std::string_view text) {
  std::size_t first_close = text.find('}');
  if (first_close == std::string_view::npos) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) return 0;
    if (c == '{' || c == '\'' || c == '"') {
      std::size_t close = text.find(c == '{' ? '}' : c, i + 1);
      if (close == std::string_view::npos) return first_close + 1;
      i = close;
    } else if (c == '}') {
      return first_close + 1;
    }
  }
  return 0;
}

// Skips blanks and { } comments from `i`; npos when the rest is comment.
std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    if (is_blank(text[i])) {
      ++i;
    } else if (text[i] == '{') {
      i = text.find('}', i + 1);
      if (i == std::string_view::npos) return i;
      ++i;
    } else {
      return i;
    }
  }
  return i;
}

std::string_view word_at(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && is_name_char(text[end])) ++end;
  return text.substr(i, end - i);
}

bool equals_ignoring_case(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// One line of the listing, without its newline.
struct ListingLine {
  bool valid = false;
  bool has_address = false;
  unsigned address = 0;
  std::vector<unsigned char> bytes;
  bool last_of_statement = false;  // a text line, not a byte line
  std::string_view text;
};

ListingLine read_line(std::string_view line) {
  ListingLine result;
  if (line.size() < kTextColumn) return result;
  if (line.substr(0, kTextColumn).find_first_not_of(' ') == std::string_view::npos) {
    result.valid = true;
    result.last_of_statement = true;
    result.text = line.substr(kTextColumn);
    return result;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (!is_hex_digit(line[i])) return result;
    result.address = result.address * 16 + static_cast<unsigned>(hex_value(line[i]));
  }
  if (line[4] != ' ') return result;
  result.has_address = true;
  std::size_t at = 5;
  while (result.bytes.size() < kFieldsPerLine && at + 3 <= line.size() && is_hex_digit(line[at]) &&
         is_hex_digit(line[at + 1]) && line[at + 2] == ' ') {
    result.bytes.push_back(static_cast<unsigned char>(hex_value(line[at]) * 16 + hex_value(line[at + 1])));
    at += 3;
  }
  if (result.bytes.size() == kFieldsPerLine) {
    result.valid = line.size() == at;  // a full byte line holds nothing more
    return result;
  }
  // A last line: at most 11 fields (they end before column 40), then blanks.
  if (result.bytes.empty()) return result;
  if (line.substr(at, kTextColumn - at).find_first_not_of(' ') != std::string_view::npos) return result;
  result.valid = true;
  result.last_of_statement = true;
  result.text = line.substr(kTextColumn);
  return result;
}

void add_code(std::vector<Range>& code, std::size_t begin, std::size_t end) {
  if (begin == end) return;
  if (!code.empty() && code.back().end == begin) {
    code.back().end = end;
  } else {
    code.push_back({begin, end});
  }
}

}  // namespace

bool is_org_statement(std::string_view text) {
  std::size_t i = skip_space(text, statement_start(text));
  for (int words = 0; words < 2; ++words) {
    if (i >= text.size() || !is_name_char(text[i]) || (text[i] >= '0' && text[i] <= '9')) return false;
    std::string_view word = word_at(text, i);
    std::size_t next = skip_space(text, i + word.size());
    if (next < text.size() && text[next] == ':' && words == 0) {
      i = skip_space(text, next + 1);  // a label
      continue;
    }
    return equals_ignoring_case(word, "org");
  }
  return false;
}

ListingRanges read_listing(std::string_view listing, std::size_t image_size) {
  ListingRanges result;
  std::size_t bytes = 0;
  std::size_t statement_begin = 0;  // the first byte of the statement being read
  bool all_fill = true;             // every byte of it is 0FFh
  std::size_t pos = 0;
  while (pos < listing.size()) {
    std::size_t newline = listing.find('\n', pos);
    std::size_t end = newline == std::string_view::npos ? listing.size() : newline;
    ListingLine line = read_line(listing.substr(pos, end - pos));
    pos = newline == std::string_view::npos ? listing.size() : newline + 1;
    if (!line.valid || (line.has_address && line.address != (bytes & 0xFFFF))) {
      return ListingRanges{};
    }
    for (unsigned char byte : line.bytes) all_fill = all_fill && byte == 0xFF;
    bytes += line.bytes.size();
    if (!line.last_of_statement) continue;
    if (!(all_fill && is_org_statement(line.text))) add_code(result.code, statement_begin, bytes);
    statement_begin = bytes;
    all_fill = true;
  }
  // Byte lines without their statement's text, or bytes the listing does not show.
  if (statement_begin != bytes || bytes != image_size) return ListingRanges{};
  result.readable = true;
  return result;
}

}  // namespace tarnel::image
