// Block reads from a file descriptor; folders are refused at open.
#include "input/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnel {

std::unique_ptr<SourceFile> SourceFile::open(const std::string& path) {
  if (path.find('\0') != std::string::npos) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<SourceFile> file(new SourceFile(fd));
  file->device_ = st.st_dev;
  file->inode_ = st.st_ino;
  return file;
}

SourceFile::~SourceFile() { ::close(fd_); }

bool SourceFile::refill() {
  if (ended_) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // end of file, or a read error, which ends it too
      ended_ = true;
      pos_ = end_ = 0;
      return false;
    }
    pos_ = 0;
    end_ = static_cast<int>(n);
    return true;
  }
}

void SourceFile::rewind() {
  ::lseek(fd_, 0, SEEK_SET);
  ended_ = false;
  pos_ = end_ = 0;
}

}  // namespace tarnel
