// Block-buffered writes to a file descriptor, each checked.
#include "output/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"

namespace tarnel {

bool FileWriter::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  used_ = 0;
  if (path.find('\0') != std::string::npos) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  path_ = path;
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

bool FileWriter::write_buffer() {
  const char* p = buffer_;
  int left = used_;
  used_ = 0;
  while (left > 0 && fd_ >= 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {  // no room and no reason given
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<int>(n);
  }
  return true;
}

void FileWriter::drain() {
  if (!write_buffer()) fail(errno, true);
}

// The file is removed by its name, so a link is removed, not its target.
void FileWriter::remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

void FileWriter::fail(int error, bool cut_short) {
  remove();
  if (cut_short && partner_ && partner_->is_open()) partner_->remove();
  const char* reason = std::strerror(error);
  std::string message(std::strlen(cant_write_) + path_.size() + std::strlen(reason) + 1, '\0');
  const int n = std::snprintf(message.data(), message.size(), cant_write_, path_.c_str(), reason);
  message.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  throw Fatal{message};
}

void FileWriter::close() {
  if (fd_ < 0) return;
  // The pass has ended: what the partner holds is whole.
  if (!write_buffer()) fail(errno, false);
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close is interrupted.
  if (::close(fd) != 0 && errno != EINTR) fail(errno, false);
}

FileWriter::~FileWriter() {
  if (fd_ < 0) return;
  if (write_buffer()) {
    ::close(fd_);
  } else {
    remove();
  }
}

}  // namespace tarnel
