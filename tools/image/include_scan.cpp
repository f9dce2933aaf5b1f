// Include statements are found where a statement can start: at the start of
// a line, after blanks and { } comments (which may go on over lines), and
// after the '}' that closes a comment begun on an earlier line. Between
// `.include` and its name, blanks and { } comments are skipped too, as the
// assembler skips them. A statement found where the assembler would not take
// it (inside a comment that began further up) only adds a dependency; what
// EQU substitution would make of a name is not followed.
#include "image/include_scan.h"

#include <fstream>
#include <iterator>
#include <set>

namespace tarnel::image {
namespace {

constexpr std::string_view kDirective = ".include";
constexpr std::size_t kNone = std::string_view::npos;

// A path as make and Ninja read it in a dependency file.
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads include statements out of one file's text.
class IncludeReader {
 public:
  explicit IncludeReader(std::string_view text) : text_(text) {}

  // The name of the include statement that starts at `i`, after blanks and
  // comments, or nothing.
  std::optional<std::string> statement_at(std::size_t i) {
    i = skip_space(i);
    if (i == kNone || text_.substr(i, kDirective.size()) != kDirective) return std::nullopt;
    i += kDirective.size();
    if (i < text_.size() && !is_blank(text_[i]) && text_[i] != '{' && text_[i] != '"' && text_[i] != '\'') {
      return std::nullopt;
    }
    i = skip_space(i);
    if (i == kNone || i >= text_.size() || (text_[i] != '"' && text_[i] != '\'')) return std::nullopt;
    std::size_t close = i + 1;
    while (close < text_.size() && text_[close] != text_[i] && text_[close] != '\n') ++close;
    if (close >= text_.size() || text_[close] != text_[i]) return std::nullopt;  // no string on this line
    return std::string(text_.substr(i + 1, close - i - 1));
  }

  // The include statement of the line that starts at `begin` and ends at
  // `end`: at its start, or after its first '}'.
  std::optional<std::string> statement_of_line(std::size_t begin, std::size_t end) {
    std::optional<std::string> name = statement_at(begin);
    if (name) return name;
    std::size_t close = text_.substr(0, end).find('}', begin);
    if (close == kNone) return std::nullopt;
    return statement_at(close + 1);
  }

 private:
  // From `i`, past blanks and { } comments; kNone inside a comment that
  // does not end.
  std::size_t skip_space(std::size_t i) {
    while (i < text_.size()) {
      if (is_blank(text_[i])) {
        ++i;
      } else if (text_[i] == '{') {
        i = close_after(i + 1);
        if (i == kNone) return kNone;
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  // The first '}' at or after `i`. Searches mostly go forward through the
  // text, so the last answer is kept: many lines that open a comment which
  // never closes cost one search, not one each.
  std::size_t close_after(std::size_t i) {
    if (!(i >= searched_from_ && (found_ == kNone || i <= found_))) {
      searched_from_ = i;
      found_ = text_.find('}', i);
    }
    return found_;
  }

  std::string_view text_;
  std::size_t searched_from_ = kNone;
  std::size_t found_ = kNone;
};

}  // namespace

std::optional<std::string> include_name(std::string_view line) {
  return IncludeReader(line).statement_of_line(0, line.size());
}

std::vector<std::string> included_files(const std::string& source, const std::string& folder) {
  std::vector<std::string> found;
  std::set<std::string> seen{source};
  std::vector<std::string> pending{source};  // files still to be read, the next at the back
  while (!pending.empty()) {
    std::string file = pending.back();
    pending.pop_back();
    std::optional<std::string> text = read_file(file);
    if (!text) continue;
    IncludeReader reader(*text);
    std::vector<std::string> inner;
    std::size_t pos = 0;
    while (pos < text->size()) {
      std::size_t newline = text->find('\n', pos);
      if (newline == std::string::npos) newline = text->size();
      std::optional<std::string> name = reader.statement_of_line(pos, newline);
      pos = newline + 1;
      if (!name || name->empty()) continue;
      std::string path = name->front() == '/' || folder.empty() ? *name : folder + "/" + *name;
      if (!seen.insert(path).second) continue;
      if (!std::ifstream(path)) continue;
      found.push_back(path);
      inner.push_back(path);
    }
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  return found;
}

std::string dependency_text(const std::string& target, const std::vector<std::string>& files) {
  std::string text = escaped(target) + ":";
  for (const std::string& file : files) {
    text += " \\\n  ";
    text += escaped(file);
  }
  text += "\n";
  for (const std::string& file : files) {
    text += "\n";
    text += escaped(file);
    text += ":\n";
  }
  return text;
}

std::optional<std::string> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace tarnel::image
