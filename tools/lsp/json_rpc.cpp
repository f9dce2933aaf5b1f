// Headers parsed case-insensitively, line by line as they arrive: bytes
// that cannot begin a header, a line that does not end in CR LF, a
// Content-Length that is no number, or a header block without one, are
// skipped up to the next "Content-Length", where reading starts again.
#include "lsp/json_rpc.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

constexpr std::string_view kLengthName = "content-length";

// Letters, digits and '-': the characters of a header's name.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The first "Content-Length" at or after `from`, in any letter case.
std::size_t find_length_header(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at + kLengthName.size() <= text.size(); ++at)
    if (same_ignoring_case(text.substr(at, kLengthName.size()), kLengthName)) return at;
  return std::string_view::npos;
}

// A header's value as a length, or nothing.
std::optional<std::size_t> length_of(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 12) return std::nullopt;
  std::size_t n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// A header line in the making: true while its name is still possible.
bool may_be_header(std::string_view line) {
  for (const char c : line) {
    if (c == ':') return true;
    if (!is_name_char(c)) return false;
  }
  return true;
}

}  // namespace

// The bytes from start_ up to the next "Content-Length" are dropped; when
// there is none yet, all but a tail that may begin one.
BadFrame MessageReader::skip(std::string why) {
  const std::size_t next = find_length_header(buffer_, start_ + 1);
  if (next != std::string::npos) {
    start_ = next;
  } else {
    const std::size_t keep = kLengthName.size() - 1;
    start_ = std::max(start_ + 1, buffer_.size() > keep ? buffer_.size() - keep : 0);
    start_ = std::min(start_, buffer_.size());
  }
  const bool reported = lost_;
  lost_ = true;
  return BadFrame{reported ? std::string() : std::move(why)};
}

std::optional<std::variant<std::string, BadFrame>> MessageReader::next() {
  for (;;) {
    if (skipping_ > 0) {
      const std::size_t dropped = std::min(skipping_, buffer_.size() - start_);
      start_ += dropped;
      skipping_ -= dropped;
      if (skipping_ > 0) {
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
      }
    }
    // Blank lines between frames are no header.
    while (start_ + 1 < buffer_.size() && buffer_[start_] == '\r' && buffer_[start_ + 1] == '\n') start_ += 2;
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    // The header, line by line.
    std::optional<std::size_t> length;
    std::optional<std::string> bad;
    std::size_t at = start_;
    bool complete = false;
    while (!bad) {
      const std::size_t newline = buffer_.find('\n', at);
      if (newline == std::string::npos) {
        std::string_view partial = std::string_view(buffer_).substr(at);
        if (partial.ends_with('\r')) partial.remove_suffix(1);  // its line feed may come next
        if (!may_be_header(partial))
          bad = "a header line that is no header";
        else if (buffer_.size() - start_ > kLongestHeader)
          bad = "a header longer than 64 KB";
        break;
      }
      if (newline == at || buffer_[newline - 1] != '\r') {
        bad = "a header line that does not end in CR LF";
        break;
      }
      const std::string_view line = std::string_view(buffer_).substr(at, newline - 1 - at);
      at = newline + 1;
      if (line.empty()) {
        complete = true;
        break;
      }
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0 || !may_be_header(line.substr(0, colon))) {
        bad = "a header line that is no header";
      } else if (same_ignoring_case(line.substr(0, colon), kLengthName)) {
        length = length_of(line.substr(colon + 1));
        if (!length) bad = "a Content-Length that is no number";
      }
    }
    if (bad) {
      BadFrame skipped = skip(std::move(*bad));
      if (!skipped.why.empty()) return skipped;
      continue;
    }
    if (!complete) return std::nullopt;
    if (!length) {
      BadFrame skipped = skip("a header without a Content-Length");
      if (!skipped.why.empty()) return skipped;
      continue;
    }
    if (*length > kLargest) {
      start_ = at;
      skipping_ = *length;
      lost_ = false;
      return BadFrame{"a message longer than 64 MB"};
    }
    if (buffer_.size() - at < *length) return std::nullopt;
    std::string message = buffer_.substr(at, *length);
    start_ = at + *length;
    lost_ = false;
    return message;
  }
}

std::string frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tarnel::lsp
