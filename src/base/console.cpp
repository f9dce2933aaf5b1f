// Buffered console output.
#include "base/console.h"

#include <cerrno>
#include <cstdarg>

namespace tarnel {

void Console::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  // At most 511 characters fit beside the terminator, so a 512-character result is formatted again
  // below.
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, n));
    return;
  }
  std::string big(n + 1, '\0');
  // The first vsnprintf used up args, so the list must be restarted before a second pass.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(n);
  write(big);
}

bool Console::flush() {
  if (write_error_ != 0) return false;
  if (!sink_ || buffer_.empty()) return true;
  errno = 0;
  const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), sink_) == buffer_.size();
  // EIO stands in when errno stayed 0, because a zero write_error_ would read as success and let
  // later writes continue.
  if (std::fflush(sink_) != 0 || !written) write_error_ = errno != 0 ? errno : EIO;
  buffer_.clear();
  return write_error_ == 0;
}

}  // namespace tarnel
