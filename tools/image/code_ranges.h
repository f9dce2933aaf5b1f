// The code ranges of an image, from the record of the run that wrote it:
// every statement's bytes, less the 0FFh fill of ORG statements.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "driver/face.h"

namespace tarnel::image {

/// Bytes [begin, end) of the image, counted from its start.
struct Range {
  std::size_t begin;
  std::size_t end;
  bool operator==(const Range&) const = default;
};

/// The bytes of the statements of the record's pass 2, in image order, the
/// fill of ORG left out and adjacent ranges joined; the image is the
/// statements' bytes one after another, so a range is counted in image
/// bytes, not in addresses. Nothing when the record holds no pass 2 or its
/// statements do not add up to `image_size` bytes: then the code cannot be
/// told from the fill. A compact record gives its ranges as kept.
std::optional<std::vector<Range>> code_ranges(const face::Record& record, std::size_t image_size);

}  // namespace tarnel::image
