// Everything the assembler says goes through one Console: to standard output
// for the program, to a string for tests and the fuzzer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnel {

class Console {
 public:
  /// With a sink, text is buffered and written to it; without, it is kept.
  explicit Console(std::FILE* sink = nullptr) : sink_(sink) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void write(std::string_view text) {
    buffer_.append(text);
    if (sink_ && buffer_.size() >= kFlushSize) flush();
  }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flush();

  /// The text written so far (all of it when there is no sink).
  const std::string& text() const { return buffer_; }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  std::FILE* sink_;
  std::string buffer_;
};

}  // namespace tarnel
