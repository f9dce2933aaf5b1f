// Block-buffered writes to a file descriptor, each checked, or to memory.
#include "output/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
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
  drained_ = 0;
  kept_ = nullptr;
  if (path.find('\0') != std::string::npos) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  path_ = path;
  return fd_ >= 0;
}

void FileWriter::open_memory(std::string* bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  drained_ = 0;
  path_.clear();
  bytes->clear();
  kept_ = bytes;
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

bool FileWriter::write_buffer() {
  if (kept_) kept_->append(buffer_, static_cast<std::size_t>(used_));
  drained_ += static_cast<std::size_t>(used_);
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

// The file is removed by its name, so a link is removed, not its target;
// a target that is a plain file is emptied first, so that no cut image or
// listing is left behind the link.
void FileWriter::remove() {
  if (fd_ < 0) return;  // no file, or one in memory: nothing to remove
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
    // The name goes all the same.
  }
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

void FileWriter::fail(int error, bool cut_short) {
  remove();
  kept_ = nullptr;  // the file is gone: nothing more is kept, nor written at the end
  if (cut_short && partner_ && partner_->is_open()) partner_->remove();
  const char* reason = std::strerror(error);
  std::string message(std::strlen(cant_write_) + path_.size() + std::strlen(reason) + 1, '\0');
  const int n = std::snprintf(message.data(), message.size(), cant_write_, path_.c_str(), reason);
  message.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  throw Fatal{message};
}

void FileWriter::close() {
  if (!is_open()) return;
  // The pass has ended: what the partner holds is whole.
  if (!write_buffer()) fail(errno, false);
  const int fd = fd_;
  fd_ = -1;
  kept_ = nullptr;
  // Linux releases the descriptor even when close is interrupted.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) fail(errno, false);
}

FileWriter::~FileWriter() {
  if (!is_open()) return;
  if (!write_buffer()) {
    remove();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace tarnel
