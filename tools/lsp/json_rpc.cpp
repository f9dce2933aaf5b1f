// Headers parsed case-insensitively; a header without a usable
// Content-Length is dropped whole, so the next frame is read again.
#include "lsp/json_rpc.h"

#include <algorithm>

namespace tarnel::lsp {
namespace {

// Cuts a byte stream that arrives in pieces of any size into message bodies. New bytes join one
// buffer, and next, called until it returns nothing, moves start_ through it; an incomplete frame
// stays for the following call. The body of an over-long message is discarded piece by piece, with
// skipping_ carrying the remaining count across calls.
constexpr std::size_t kLongestHeader = 64 * 1024;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The Content-Length of a header block, or nothing.
std::optional<std::size_t> content_length(std::string_view header) {
  std::optional<std::size_t> length;
  while (!header.empty()) {
    const std::size_t end = header.find("\r\n");
    const std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !same_ignoring_case(line.substr(0, colon), "content-length")) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Twelve digits at most keep n below 10^12, so the sum cannot overflow a 64-bit size. One
    // malformed value rejects the whole header, even after a good one.
    if (value.empty() || value.size() > 12) return std::nullopt;
    std::size_t n = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    // When the field is repeated, the last value counts.
    length = n;
  }
  return length;
}

}  // namespace

std::optional<std::variant<std::string, BadFrame>> MessageReader::next() {
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, buffer_.size() - start_);
    start_ += dropped;
    skipping_ -= dropped;
    // Everything buffered belonged to the skipped body, so the buffer can be emptied.
    if (skipping_ > 0) {
      buffer_.clear();
      start_ = 0;
      return std::nullopt;
    }
  }
  // Blank lines between frames are no header.
  while (start_ + 1 < buffer_.size() && buffer_[start_] == '\r' && buffer_[start_ + 1] == '\n') start_ += 2;
  // Erasing moves the unread rest to the front, so it waits until at least half the buffer is
  // consumed; many small messages then don't each cost a move.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const std::size_t header_end = buffer_.find("\r\n\r\n", start_);
  if (header_end == std::string::npos) {
    // Without this bound, input that never holds an empty line would grow the buffer for ever.
    if (buffer_.size() - start_ <= kLongestHeader) return std::nullopt;
    buffer_.clear();
    start_ = 0;
    return BadFrame{"a header longer than 64 KB"};
  }
  const auto length = content_length(std::string_view(buffer_).substr(start_, header_end - start_));
  const std::size_t body = header_end + 4;
  if (!length) {
    start_ = body;
    return BadFrame{"a header without a Content-Length"};
  }
  if (*length > kLargest) {
    start_ = body;
    skipping_ = *length;
    return BadFrame{"a message longer than 64 MB"};
  }
  // start_ has not moved yet, so the next call parses this header again once more bytes are in.
  if (buffer_.size() - body < *length) return std::nullopt;
  std::string message = buffer_.substr(body, *length);
  start_ = body + *length;
  return message;
}

std::string frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace tarnel::lsp
