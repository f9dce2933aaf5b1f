// An output file written through a block buffer. Every write and the close
// are checked: the first that fails removes the file and ends the run. A
// write that fails while the pass is still producing also removes the
// partner output (the image's listing, the listing's image), which that
// pass has left cut short. The bytes can also be kept in memory, with or
// without a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class FileWriter {
 public:
  /// `cant_write` is the message of a failed write, a format taking the
  /// file's name and the system's reason.
  explicit FileWriter(const char* cant_write) : cant_write_(cant_write) {}
  /// Closes the file as close() does, but a failure only removes it: the
  /// run is ending for another reason.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Creates or truncates the file; false when it cannot be opened.
  bool open(const std::string& path);
  /// Writes into `bytes` (emptied first) instead of a file; that cannot fail.
  void open_memory(std::string* bytes);
  /// Once open, every byte written is appended to `bytes` too.
  void keep(std::string* bytes) { kept_ = bytes; }
  bool is_open() const { return fd_ >= 0 || kept_ != nullptr; }
  /// The other output of the run, removed too when a write fails before
  /// the pass has produced everything.
  void pair_with(FileWriter& partner) { partner_ = &partner; }
  void put(unsigned char byte) {
    if (used_ == kBlock) drain();
    buffer_[used_++] = static_cast<char>(byte);
  }
  void write(std::string_view text);
  /// Writes what is buffered and closes the file. A write or close that
  /// fails removes the file and throws Fatal with the message.
  void close();
  /// Closes and removes a file that the run leaves unfinished; a file in
  /// memory, or one already closed, is kept.
  void abandon() { remove(); }

  /// The number of bytes written since the file was opened.
  std::size_t written() const { return drained_ + static_cast<std::size_t>(used_); }
  /// Appends the bytes written from position `from` on to `out`; only for
  /// the bytes that are kept.
  void copy_since(std::size_t from, std::vector<std::uint8_t>& out) const;

 private:
  // Writes the buffer out; false, with errno set, when a write fails.
  bool write_buffer();
  // Writes the buffer out while the pass produces, or removes this file
  // and the partner and throws.
  void drain();
  // Closes the file and removes it.
  void remove();
  // Removes the file (and the partner's, when `cut_short`) and throws Fatal
  // with the message for `error`.
  [[noreturn]] void fail(int error, bool cut_short);

  static constexpr int kBlock = 1 << 15;
  const char* cant_write_;
  std::string path_;
  FileWriter* partner_ = nullptr;
  int fd_ = -1;
  std::string* kept_ = nullptr;  // holds the bytes drained so far
  std::size_t drained_ = 0;
  int used_ = 0;
  char buffer_[kBlock];
};

}  // namespace tarnel
