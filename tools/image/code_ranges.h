// The code ranges of an image, read from its listing: every byte the
// listing shows, less the 0FFh fill of ORG statements.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnel::image {

/// Bytes [begin, end) of the image, counted from its start.
struct Range {
  std::size_t begin;
  std::size_t end;
  bool operator==(const Range&) const = default;
};

/// What a listing says about its image.
struct ListingRanges {
  /// False when the listing does not read as one line per byte group and
  /// statement, its addresses running on from 0 and its bytes adding up to
  /// the image's size; the ranges are then empty. A statement whose source
  /// line was too long for the listing ("List str overflow") mostly leaves it
  /// so, but not always: the console must be watched for that message too.
  bool readable = false;
  /// The bytes of the statements other than ORG, in order, adjacent ones joined.
  std::vector<Range> code;
};

/// Reads a listing as tarnel writes it, with the size of its image. A statement is taken for an ORG, and
/// its bytes for fill, when all its bytes are 0FFh and the source text on its
/// last listing line is an ORG statement, with or without a label. A text
/// that began inside a { } comment (it shows a '}' outside comments and
/// strings, or a comment or string that does not end on the line) is read
/// from after its first '}'. An ORG whose address is on a later line than
/// the word ORG is not seen: its fill counts as code.
ListingRanges read_listing(std::string_view listing, std::size_t image_size);

/// Whether `text`, the source text of a listed statement, is an ORG statement.
bool is_org_statement(std::string_view text);

}  // namespace tarnel::image
