// A source file's raw text, split into lines as the assembler counts them:
// every '\n' ends a line, and a '\r' right before it belongs to the line's
// end, not to its text. Lines are numbered from 0 and columns are bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::lsp {

class SourceText {
 public:
  explicit SourceText(std::string text);

  const std::string& text() const { return text_; }
  /// At least 1: a text that ends with '\n' has an empty line after it.
  int line_count() const { return static_cast<int>(starts_.size()); }
  /// The text of line `n` without its line end; empty for a line past the end.
  std::string_view line(int n) const;
  /// The byte offset of `column` in line `n`, both clamped to the text.
  std::size_t offset(int n, int column) const;

 private:
  std::string text_;
  std::vector<std::size_t> starts_;  // where each line starts
};

}  // namespace tarnel::lsp
