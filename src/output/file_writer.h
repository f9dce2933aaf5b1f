// An output file written through a block buffer; the bytes can also be kept
// in memory, with or without a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter() { close(); }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Creates or truncates the file; false when it cannot be opened.
  bool open(const std::string& path);
  /// Writes into `bytes` (emptied first) instead of a file.
  void open_memory(std::string* bytes);
  /// Once open, every byte written is appended to `bytes` too.
  void keep(std::string* bytes) { kept_ = bytes; }
  bool is_open() const { return fd_ >= 0 || kept_ != nullptr; }
  void put(unsigned char byte) {
    if (used_ == kBlock) drain();
    buffer_[used_++] = static_cast<char>(byte);
  }
  void write(std::string_view text);
  void close();

  /// The number of bytes written since the file was opened.
  std::size_t written() const { return drained_ + static_cast<std::size_t>(used_); }
  /// Appends the bytes written from position `from` on to `out`; only for
  /// the bytes that are kept.
  void copy_since(std::size_t from, std::vector<std::uint8_t>& out) const;

 private:
  void drain();
  static constexpr int kBlock = 1 << 15;
  int fd_ = -1;
  std::string* kept_ = nullptr;  // holds the bytes drained so far
  std::size_t drained_ = 0;
  int used_ = 0;
  char buffer_[kBlock];
};

}  // namespace tarnel
