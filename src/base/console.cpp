// Buffered console output.
#include "base/console.h"

#include <cstdarg>

namespace tarnel {

void Console::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, n));
    return;
  }
  std::string big(n + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(n);
  write(big);
}

void Console::flush() {
  if (!sink_ || buffer_.empty()) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), sink_);
  std::fflush(sink_);
  buffer_.clear();
}

}  // namespace tarnel
