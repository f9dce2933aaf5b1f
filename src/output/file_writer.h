// An output file written through a block buffer.
#pragma once

#include <string>
#include <string_view>

namespace tarnel {

class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter() { close(); }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Creates or truncates the file; false when it cannot be opened.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  void put(unsigned char byte) {
    if (used_ == kBlock) drain();
    buffer_[used_++] = static_cast<char>(byte);
  }
  void write(std::string_view text);
  void close();

 private:
  void drain();
  static constexpr int kBlock = 1 << 15;
  int fd_ = -1;
  int used_ = 0;
  char buffer_[kBlock];
};

}  // namespace tarnel
