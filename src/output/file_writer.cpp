// Block-buffered writes to a file descriptor. Write errors are not reported.
#include "output/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnel {

bool FileWriter::open(const std::string& path) {
  close();
  if (path.find('\0') != std::string::npos) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  used_ = 0;
  return fd_ >= 0;
}

void FileWriter::write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kBlock) drain();
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(kBlock - used_));
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += static_cast<int>(n);
    text.remove_prefix(n);
  }
}

void FileWriter::drain() {
  const char* p = buffer_;
  int left = used_;
  while (left > 0 && fd_ >= 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<int>(n);
  }
  used_ = 0;
}

void FileWriter::close() {
  if (fd_ < 0) return;
  drain();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace tarnel
