// Walking the statements of pass 2: each adds its bytes to the image, the
// last `fill` of them the gap an ORG closes.
#include "image/code_ranges.h"

#include <algorithm>

namespace tarnel::image {
namespace {

void add_code(std::vector<Range>& code, std::size_t begin, std::size_t end) {
  if (begin == end) return;
  if (!code.empty() && code.back().end == begin) {
    code.back().end = end;
  } else {
    code.push_back({begin, end});
  }
}

}  // namespace

std::optional<std::vector<Range>> code_ranges(const face::Record& record, std::size_t image_size) {
  if (record.pass != 2) return std::nullopt;
  std::vector<Range> code;
  if (record.compact) {
    if (record.image_bytes != image_size) return std::nullopt;
    for (const face::CodeRange& range : record.ranges) add_code(code, range.begin, range.end);
    return code;
  }
  std::size_t at = 0;
  for (const face::Statement& statement : record.statements) {
    const std::size_t size = record.bytes(statement).size();
    const std::size_t fill = static_cast<std::size_t>(std::clamp(statement.fill, 0, static_cast<int>(size)));
    add_code(code, at, at + size - fill);
    at += size;
  }
  if (at != image_size) return std::nullopt;
  return code;
}

}  // namespace tarnel::image
