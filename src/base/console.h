// Everything the assembler says goes through one Console: to standard output
// for the program, to a string for tests and the fuzzer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnel {

class Console {
 public:
  /// Thrown by write when the sink cannot be written: the run ends.
  struct WriteFailed {};

  /// With a sink, text is buffered and written to it; without, it is kept.
  explicit Console(std::FILE* sink = nullptr) : sink_(sink) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  /// Once the sink has failed, text is dropped.
  void write(std::string_view text) {
    if (write_error_ != 0) return;
    buffer_.append(text);
    if (sink_ && buffer_.size() >= kFlushSize && !flush()) throw WriteFailed{};
  }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Writes the buffered text to the sink; false when that fails, now or
  /// before.
  bool flush();

  /// The system's error number of the first failed write to the sink; 0
  /// while none has failed.
  int write_error() const { return write_error_; }

  /// The text written so far (all of it when there is no sink).
  const std::string& text() const { return buffer_; }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  std::FILE* sink_;
  std::string buffer_;
  int write_error_ = 0;
};

}  // namespace tarnel
