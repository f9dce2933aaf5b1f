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
  drained_ = 0;
  return fd_ >= 0;
}

void FileWriter::open_memory(std::string* bytes) {
  close();
  bytes->clear();
  kept_ = bytes;
  used_ = 0;
  drained_ = 0;
}

void FileWriter::copy_since(std::size_t from, std::vector<std::uint8_t>& out) const {
  if (from < drained_ && kept_) out.insert(out.end(), kept_->begin() + static_cast<std::ptrdiff_t>(from), kept_->end());
  const std::size_t in_buffer = from > drained_ ? from - drained_ : 0;
  out.insert(out.end(), buffer_ + in_buffer, buffer_ + used_);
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
  if (kept_) kept_->append(buffer_, static_cast<std::size_t>(used_));
  drained_ += static_cast<std::size_t>(used_);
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
  if (!is_open()) return;
  drain();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  kept_ = nullptr;
}

}  // namespace tarnel
