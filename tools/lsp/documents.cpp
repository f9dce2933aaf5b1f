// Edits applied to the texts in place.
#include "lsp/documents.h"

#include <algorithm>
#include <cstring>

namespace tarnel::lsp {

namespace {

using LineStart = Document::LineStart;

// The start of `line` (from 0), walked to from `from` when it lies at or
// before it; line -1 for a line past the end.
LineStart start_of_line(std::string_view text, int line, LineStart from) {
  if (from.line > line || from.offset > text.size()) from = {};
  std::size_t start = from.offset;
  for (int n = from.line; n < line; ++n) {
    const void* newline = std::memchr(text.data() + start, '\n', text.size() - start);
    if (!newline) return {-1, text.size()};
    start = static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
  }
  return {line, start};
}

// The byte offset of `character` on the line that starts at `start`.
std::size_t offset_on(std::string_view text, LineStart start, int character, Encoding encoding) {
  if (start.line < 0) return text.size();
  std::size_t end = text.find('\n', start.offset);
  if (end == std::string_view::npos) end = text.size();
  if (end > start.offset && end < text.size() && text[end - 1] == '\r') --end;
  return start.offset +
         static_cast<std::size_t>(byte_column(text.substr(start.offset, end - start.offset), character, encoding));
}

}  // namespace

std::size_t offset_in(std::string_view text, Position position, Encoding encoding) {
  if (position.line < 0) return 0;
  return offset_on(text, start_of_line(text, position.line, {}), position.character, encoding);
}

void Documents::open(Document document) {
  std::string uri = document.uri;
  document.edit = ++edits_;
  by_uri_[uri] = std::move(document);
}

bool Documents::change(const std::string& uri, int version, const Change* changes, std::size_t count,
                       Encoding encoding) {
  auto it = by_uri_.find(uri);
  if (it == by_uri_.end()) return false;
  Document& document = it->second;
  for (std::size_t i = 0; i < count; ++i) {
    const Change& change = changes[i];
    if (!change.range) {
      document.text = change.text;
      document.known = {};
      continue;
    }
    // Each end's line is walked to from the last edit's line, when it lies
    // above; the text before the first of the two lines stays as it is.
    const std::string_view text = document.text;
    const Position a = change.range->first, b = change.range->second;
    const LineStart at_a = a.line < 0 ? LineStart{} : start_of_line(text, a.line, document.known);
    const LineStart at_b = b.line < 0 ? LineStart{} : start_of_line(text, b.line, at_a.line >= 0 ? at_a : document.known);
    std::size_t begin = a.line < 0 ? 0 : offset_on(text, at_a, a.character, encoding);
    std::size_t end = b.line < 0 ? 0 : offset_on(text, at_b, b.character, encoding);
    if (end < begin) std::swap(begin, end);
    LineStart kept = {};
    if (a.line >= 0 && b.line >= 0 && at_a.line >= 0 && at_b.line >= 0) kept = at_a.offset <= at_b.offset ? at_a : at_b;
    document.text.replace(begin, end - begin, change.text);
    document.known = kept;
  }
  document.version = version;
  document.edit = ++edits_;
  return true;
}

void Documents::close(const std::string& uri) { by_uri_.erase(uri); }

// The pointer leads into the stored entry, so it must not be used after that URI is closed.
const Document* Documents::by_uri(const std::string& uri) const {
  auto it = by_uri_.find(uri);
  return it == by_uri_.end() ? nullptr : &it->second;
}

const Document* Documents::by_path(const std::string& path) const {
  for (const auto& [uri, document] : by_uri_)
    if (document.path == path) return &document;
  return nullptr;
}

std::map<std::string, std::string> Documents::texts() const {
  std::map<std::string, std::string> texts;
  // When two URIs share a path, emplace keeps the first, the same document by_path finds.
  for (const auto& [uri, document] : by_uri_) texts.emplace(document.path, document.text);
  return texts;
}

}  // namespace tarnel::lsp
