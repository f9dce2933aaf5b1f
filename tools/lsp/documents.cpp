// Edits applied to the texts in place.
#include "lsp/documents.h"

#include <algorithm>
#include <cstring>

namespace tarnel::lsp {

std::size_t offset_in(std::string_view text, Position position, Encoding encoding) {
  if (position.line < 0) return 0;
  std::size_t start = 0;
  for (int line = 0; line < position.line; ++line) {
    const void* newline = std::memchr(text.data() + start, '\n', text.size() - start);
    if (!newline) return text.size();
    start = static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && end < text.size() && text[end - 1] == '\r') --end;
  return start + static_cast<std::size_t>(byte_column(text.substr(start, end - start), position.character, encoding));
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
      continue;
    }
    std::size_t begin = offset_in(document.text, change.range->first, encoding);
    std::size_t end = offset_in(document.text, change.range->second, encoding);
    if (end < begin) std::swap(begin, end);
    document.text.replace(begin, end - begin, change.text);
  }
  document.version = version;
  document.edit = ++edits_;
  return true;
}

void Documents::close(const std::string& uri) { by_uri_.erase(uri); }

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
  for (const auto& [uri, document] : by_uri_) texts.emplace(document.path, document.text);
  return texts;
}

}  // namespace tarnel::lsp
