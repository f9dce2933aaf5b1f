// What the face and checker fuzz targets share: an input cut into files
// ("\n%%\n" between them: m.a51, then i, then j), a console that keeps only
// its last 4 KB, and a failure that aborts with what went wrong.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz_support {

inline constexpr std::string_view kSeparator = "\n%%\n";
inline constexpr const char* kNames[] = {"m.a51", "i", "j"};

/// The files of one input, each as (name, text).
inline std::vector<std::pair<std::string, std::string>> files_of(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : kNames) {
    const std::size_t cut = name == kNames[2] ? std::string_view::npos : rest.find(kSeparator);
    files.emplace_back(name, std::string(rest.substr(0, cut)));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + kSeparator.size());
  }
  return files;
}

/// A stream that keeps the last 4 KB written to it.
class Tail {
 public:
  Tail() {
    cookie_io_functions_t io{};
    io.write = [](void* self, const char* data, size_t size) -> ssize_t {
      std::string& text = static_cast<Tail*>(self)->text_;
      text.append(data, size);
      if (text.size() > 4096) text.erase(0, text.size() - 4096);
      return static_cast<ssize_t>(size);
    };
    file_ = fopencookie(this, "w", io);
  }
  ~Tail() { fclose(file_); }
  Tail(const Tail&) = delete;
  Tail& operator=(const Tail&) = delete;
  FILE* file() const { return file_; }
  /// What was kept, once the console that wrote to it is flushed.
  const std::string& text() {
    fflush(file_);
    return text_;
  }

 private:
  FILE* file_ = nullptr;
  std::string text_;
};

[[noreturn]] inline void fail(const char* target, const std::string& what) {
  fprintf(stderr, "%s: %s\n", target, what.c_str());
  abort();
}

}  // namespace fuzz_support
