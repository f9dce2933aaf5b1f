// A source file read as DOS text mode reads it: carriage returns are dropped
// and the byte 0x1A ends the file. Reads are made in blocks, from a file
// descriptor or from a text in memory, which read alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tarnel {

class SourceFile {
 public:
  /// Opens a file for reading; null when it cannot be opened or is a folder.
  /// With `regular_only`, anything but a regular file (a device, a FIFO, a
  /// socket) is refused too, without waiting for a FIFO's writer.
  static std::unique_ptr<SourceFile> open(const std::string& path, bool regular_only = false);
  /// A source whose bytes are `text`, which must outlive it.
  static std::unique_ptr<SourceFile> from_text(std::string_view text);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  /// The next byte (0..255), or -1 at the end of the file.
  int get() {
    for (;;) {
      if (pos_ == end_ && !refill()) return -1;
      unsigned char c = buffer_[pos_++];
      if (c == '\r') continue;
      if (c == 0x1A) {
        ended_ = true;
        pos_ = end_ = clean_end_ = 0;
        return -1;
      }
      return c;
    }
  }

  /// Copying may write this many bytes past the `room` of read_line.
  static constexpr int kWritePast = 31;

  /// Reads like get() up to and including the next newline, into `dst`, at
  /// most `room` bytes; returns the count stored. Fewer than `room` bytes
  /// without a newline at the end means the file has ended. `dst` must hold
  /// room + kWritePast bytes.
  int read_line(char* dst, int room);

  /// Starts reading again from the first byte.
  void rewind();

  /// Device and inode, to tell whether another name is this same file.
  unsigned long long device() const { return device_; }
  unsigned long long inode() const { return inode_; }
  /// The bytes of the file when it was opened (0 for one that is no
  /// regular file).
  unsigned long long size() const { return size_; }

  /// The bytes taken from the file since it was opened or rewound.
  unsigned long long bytes_taken() const { return taken_; }
  /// From here on a regular file or a text ends after `bytes` bytes taken,
  /// or where it ends when that comes first; a FIFO or a device reads on as
  /// its writer gives it.
  void end_after(unsigned long long bytes) {
    if (regular_) bound_ = bytes;
  }
  static constexpr unsigned long long kNoBound = ~0ULL;

 private:
  explicit SourceFile(int fd) : fd_(fd) {}
  int read_block();
  bool refill();
  int find_in_block(unsigned char byte) const;
  int copy_line(char* dst, int limit);
  // The bytes a DOS line took from the block and the bytes it stored.
  struct DosLine {
    int taken = 0;
    int stored = 0;
  };
  DosLine copy_dos_line(char* dst, int limit);
  int read_line_slow(char* dst, int room);

  static constexpr int kBlock = 1 << 14;
  int fd_;  // -1 for a text in memory
  std::string_view text_;
  std::size_t text_pos_ = 0;
  bool ended_ = false;
  int pos_ = 0;
  int end_ = 0;
  // Positions of the next carriage return and of the next 0x1A in the block
  // (end_ when there is none); below pos_ once get() has passed them.
  int next_cr_ = 0;
  int next_1a_ = 0;
  // The lower of the two when they were found: the bytes from pos_ up to it
  // hold neither, as long as pos_ is below it.
  int clean_end_ = 0;
  bool has_cr_ = false;  // the block holds a carriage return
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  unsigned long long size_ = 0;
  unsigned long long taken_ = 0;
  unsigned long long bound_ = kNoBound;
  bool regular_ = true;  // a regular file or a text in memory
  unsigned char buffer_[kBlock + kWritePast] = {};  // whole 32-byte loads may reach past a block
};

/// The file being read, its name and its current line number.
struct CurrentSource {
  std::unique_ptr<SourceFile> src_file;
  std::string src_file_name;
  int src_line = 0;
  // The lines counted in src_line that continue an over-long line of the
  // file, and src_line at the last over-long line, which counts its
  // continuation already: raw_line() is the line's number in the file's text.
  int continued_lines = 0;
  int split_line = 0;
  // Tells the files of a run apart: 0 for the main source, a new number for
  // each include opened (a name may be opened more than once).
  unsigned file_id = 0;
  // Counts the changes of the place: each line read (or tried at the end)
  // and each file opened or resumed.
  std::uint32_t changes = 0;
  // Counts the changes of src_file_name by includes, for a recorder to tell
  // that the file is still the one it named last.
  unsigned file_changes = 0;

  int raw_line() const { return src_line - continued_lines + (continued_lines > 0 && src_line == split_line); }
};

}  // namespace tarnel
