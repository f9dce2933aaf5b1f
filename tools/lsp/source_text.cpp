// Line starts found once, then each line cut out of the text.
#include "lsp/source_text.h"

#include <algorithm>
#include <cstring>

namespace tarnel::lsp {

// The constructor records offset 0 and the offset after each '\n', and line() and offset() index
// that table; the views line() returns point into text_, so they must not outlive the object.
SourceText::SourceText(std::string text) : text_(std::move(text)) {
  starts_.push_back(0);
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));)
    starts_.push_back(static_cast<std::size_t>(++p - begin));
}

std::string_view SourceText::line(int n) const {
  if (n < 0 || n >= line_count()) return {};
  const std::size_t start = starts_[static_cast<std::size_t>(n)];
  std::size_t end = n + 1 < line_count() ? starts_[static_cast<std::size_t>(n) + 1] - 1 : text_.size();
  if (end > start && end < text_.size() && text_[end] == '\n' && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(start, end - start);
}

std::size_t SourceText::offset(int n, int column) const {
  if (n < 0) return 0;
  if (n >= line_count()) return text_.size();
  const std::size_t start = starts_[static_cast<std::size_t>(n)];
  // The limit is the line without its end, so a large column stops before the '\r' or '\n'.
  return start + std::min(line(n).size(), static_cast<std::size_t>(std::max(column, 0)));
}

}  // namespace tarnel::lsp
