// Block reads from a file descriptor, no further than a bound when one is
// set; folders are refused at open.
#include "input/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnel {

std::unique_ptr<SourceFile> SourceFile::open(const std::string& path, bool regular_only) {
  if (path.find('\0') != std::string::npos) return nullptr;
  // A FIFO opened for reading waits for a writer, unless the open does not block.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode)) ||
      (regular_only && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<SourceFile> file(new SourceFile(fd));
  file->device_ = st.st_dev;
  file->inode_ = st.st_ino;
  file->size_ = S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0;
  file->regular_ = S_ISREG(st.st_mode);
  return file;
}

std::unique_ptr<SourceFile> SourceFile::from_text(std::string_view text) {
  std::unique_ptr<SourceFile> file(new SourceFile(-1));
  file->text_ = text;
  file->size_ = text.size();
  return file;
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The next block's bytes into buffer_: their count, 0 at the end, -1 for a
// read error.
int SourceFile::read_block() {
  const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(kBlock, bound_ > taken_ ? bound_ - taken_ : 0));
  if (want == 0) return 0;
  if (fd_ < 0) {
    const std::size_t n = std::min(want, text_.size() - text_pos_);
    std::memcpy(buffer_, text_.data() + text_pos_, n);
    text_pos_ += n;
    taken_ += n;
    return static_cast<int>(n);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, want);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) taken_ += static_cast<unsigned long long>(n);
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

bool SourceFile::refill() {
  if (ended_) return false;
  const int n = read_block();
  if (n <= 0) {  // end of file, or a read error, which ends it too
    ended_ = true;
    pos_ = end_ = clean_end_ = 0;
    return false;
  }
  pos_ = 0;
  end_ = n;
  next_cr_ = find_in_block('\r');
  next_1a_ = find_in_block(0x1A);
  clean_end_ = std::min(next_cr_, next_1a_);
  has_cr_ = next_cr_ < end_;
  return true;
}

int SourceFile::find_in_block(unsigned char byte) const {
  const void* hit = std::memchr(buffer_ + pos_, byte, end_ - pos_);
  return hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - buffer_) : end_;
}

int SourceFile::read_line(char* dst, int room) {
  // The common case: the whole line lies in the block before the next
  // carriage return or 0x1A.
  const int limit = std::min(clean_end_, pos_ + room);
  if (pos_ < limit) {
    const int take = copy_line(dst, limit);
    if (take > 0) {
      pos_ += take;
      return take;
    }
  }
  if (has_cr_) {
    // A block with carriage returns, as a DOS text file has on every line:
    // the whole line lies in the block, ended by a newline with or without
    // a carriage return just before it, and holds no other one.
    // end_ too: it is 0 once the file has ended, next_1a_ is not.
    const int dos_limit = std::min({next_1a_, end_, pos_ + room});
    if (pos_ < dos_limit) {
      const DosLine line = copy_dos_line(dst, dos_limit);
      if (line.taken > 0) {
        pos_ += line.taken;
        return line.stored;
      }
    }
  }
  return read_line_slow(dst, room);
}

#if defined(__SSE2__)
namespace {

// Thirty-two bytes in two registers: the line copies below take 32 bytes at
// a time.
struct Bytes32 {
  __m128i low, high;
};

// The 32 bytes at offset i of `from`, copied to the same offset of `to`.
Bytes32 copy_32_bytes(const unsigned char* from, char* to, int i) {
  const Bytes32 bytes{_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16))};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes.low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), bytes.high);
  return bytes;
}

// A bit for each of the 32 bytes equal to `byte` (sixteen copies of it).
unsigned bytes_equal(const Bytes32& bytes, __m128i byte) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.low, byte))) |
         static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.high, byte))) << 16;
}

}  // namespace

// Copies the bytes from pos_ to dst 32 at a time up to the first
// newline before `limit`, and returns their count with the newline; 0 when
// there is none (some bytes may have been copied then).
int SourceFile::copy_line(char* dst, int limit) {
  const unsigned char* const from = buffer_ + pos_;  // locals: the stores to dst may alias members
  const int n = limit - pos_;
  const __m128i newline = _mm_set1_epi8('\n');
  for (int i = 0; i < n; i += 32) {
    const unsigned hits = bytes_equal(copy_32_bytes(from, dst, i), newline);
    if (hits != 0) {
      const int take = i + std::countr_zero(hits) + 1;
      return take <= n ? take : 0;
    }
  }
  return 0;
}

// copy_line for a block with carriage returns: a carriage return just
// before the newline is dropped, the newline stored in its place. Nothing
// taken when the line is no such line (some bytes may have been copied
// then).
SourceFile::DosLine SourceFile::copy_dos_line(char* dst, int limit) {
  const unsigned char* const from = buffer_ + pos_;
  const int n = limit - pos_;
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  bool cr_last = false;  // the 32 bytes before ended with a carriage return
  for (int i = 0; i < n; i += 32) {
    const Bytes32 bytes = copy_32_bytes(from, dst, i);
    const unsigned nl = bytes_equal(bytes, newline);
    const unsigned crs = bytes_equal(bytes, cr);
    if ((nl | crs) == 0) continue;
    if (nl == 0) {  // a carriage return first: the newline must follow it
      if (crs != 1u << 31 || cr_last) return {};
      cr_last = true;
      continue;
    }
    const int at = std::countr_zero(nl);
    const int take = i + at + 1;
    if (take > n) return {};
    if (cr_last) {
      if (at != 0) return {};
      dst[i - 1] = '\n';
      return {take, take - 1};
    }
    const unsigned before = crs & ((1u << at) - 1);
    if (before == 0) return {take, take};
    if (before != 1u << (at - 1)) return {};
    dst[i + at - 1] = '\n';
    return {take, take - 1};
  }
  return {};
}
#else
SourceFile::DosLine SourceFile::copy_dos_line(char*, int) { return {}; }

int SourceFile::copy_line(char* dst, int limit) {
  const unsigned char* from = buffer_ + pos_;
  const void* newline = std::memchr(from, '\n', limit - pos_);
  if (!newline) return 0;
  const int take = static_cast<int>(static_cast<const unsigned char*>(newline) - from) + 1;
  std::memcpy(dst, from, take);
  return take;
}
#endif

// The bytes before the next carriage return or 0x1A are copied a run at a
// time; those two are handled one by one, as get() handles them.
int SourceFile::read_line_slow(char* dst, int room) {
  int n = 0;
  while (n < room) {
    if (pos_ == end_ && !refill()) break;
    if (next_cr_ < pos_) next_cr_ = find_in_block('\r');
    if (next_1a_ < pos_) next_1a_ = find_in_block(0x1A);
    const int special = clean_end_ = std::min(next_cr_, next_1a_);
    if (pos_ == special) {
      if (buffer_[pos_++] == '\r') continue;
      ended_ = true;  // 0x1A ends the file
      pos_ = end_ = clean_end_ = 0;
      break;
    }
    const unsigned char* from = buffer_ + pos_;
    const int avail = std::min(special - pos_, room - n);
    const void* newline = std::memchr(from, '\n', avail);
    const int take = newline ? static_cast<int>(static_cast<const unsigned char*>(newline) - from) + 1 : avail;
    std::memcpy(dst + n, from, take);
    n += take;
    pos_ += take;
    if (newline) break;
  }
  return n;
}

void SourceFile::rewind() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  text_pos_ = 0;
  taken_ = 0;
  ended_ = false;
  pos_ = end_ = clean_end_ = 0;
}

}  // namespace tarnel
