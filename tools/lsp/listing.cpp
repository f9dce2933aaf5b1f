// The statements of the record's last pass, on the lines asked for, in the
// listing's words.
#include "lsp/listing.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarnel::lsp {
namespace {

constexpr std::size_t kBytesShown = 12;  // a listing line holds at most 12 byte fields

std::string hint_text(const face::Record& record, const face::Statement& s, bool bytes) {
  char field[8];
  std::snprintf(field, sizeof field, "%04X", static_cast<unsigned>(s.address));
  std::string text = field;
  if (!bytes) return text;
  const auto code = record.bytes(s);
  for (std::size_t i = 0; i < code.size() && i < kBytesShown; ++i) {
    std::snprintf(field, sizeof field, " %02X", static_cast<unsigned>(code[i]));
    text += field;
  }
  if (code.size() > kBytesShown) text += " ...";
  return text;
}

}  // namespace

std::vector<LineHint> line_hints(const Program& program, const std::string& path, int first, int last, bool bytes) {
  const face::Record& record = program.result().record;
  std::vector<int> files;  // the record's files that are `path`
  for (std::size_t f = 0; f < record.files.size(); ++f)
    if (program.path_of_record(static_cast<int>(f)) == path) files.push_back(static_cast<int>(f));
  std::map<int, const face::Statement*> by_line;  // the first reading's first statement of each line
  for (const face::Statement& s : record.statements) {
    if (!s.listed || s.line - 1 < first || s.line - 1 > last) continue;
    if (std::find(files.begin(), files.end(), s.file) == files.end()) continue;
    by_line.try_emplace(s.line - 1, &s);
  }
  std::vector<LineHint> hints;
  for (const auto& [line, s] : by_line) hints.push_back({line, hint_text(record, *s, bytes)});
  return hints;
}

}  // namespace tarnel::lsp
