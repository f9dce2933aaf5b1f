// The framing of JSON-RPC over a byte stream, as the protocol sends it:
// header lines ending in "\r\n", one of them "Content-Length: N", an empty
// line, then N bytes of JSON. After bytes it cannot read as a frame, the
// reader goes on at the next "Content-Length" header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnel::lsp {

/// A frame whose header could not be read, and why.
struct BadFrame {
  std::string why;
};

class MessageReader {
 public:
  /// The largest body taken; a longer one is skipped as it arrives.
  static constexpr std::size_t kLargest = 64u << 20;

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  /// The next complete body, a BadFrame for bytes it skipped (once until
  /// the next body), or nothing until more bytes come.
  std::optional<std::variant<std::string, BadFrame>> next();

 private:
  BadFrame skip(std::string why);

  std::string buffer_;
  std::size_t start_ = 0;     // where the unread bytes begin
  std::size_t skipping_ = 0;  // bytes of an over-long body still to drop
  bool lost_ = false;         // looking for the next header: further skipped bytes are not reported again
};

/// A body framed for sending.
std::string frame(std::string_view body);

/// Writes all of `bytes` to the file descriptor `fd`, going on after
/// interrupted writes; false when the stream can take no more.
bool write_all(int fd, std::string_view bytes);

}  // namespace tarnel::lsp
