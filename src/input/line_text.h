// The processed line's buffer: bytes written whole or appended a block at a
// time, grown by doubling, with none of std::string's bookkeeping on the path
// every line takes.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace tarnel {

// At least kBlock bytes past the size are always allocated (append_blocks
// keeps them; the one caller of prepare asks for more than it writes), so
// readers may load a few bytes past the text.
class LineText {
 public:
  static constexpr int kBlock = 16;  // the unit of append_blocks

  LineText() : data_(new char[kFirstCapacity]()), capacity_(kFirstCapacity) {}

  const char* data() const { return data_.get(); }
  int size() const { return size_; }
  char& operator[](int i) { return data_[i]; }
  char operator[](int i) const { return data_[i]; }
  std::string_view view() const { return {data_.get(), static_cast<std::size_t>(size_)}; }

  /// Appends n bytes of `s`, copying whole blocks of kBlock bytes: `s` must
  /// have kBlock - 1 readable bytes past its n.
  void append_blocks(const char* s, int n) {
    if (size_ + n + kBlock > capacity_) grow(size_ + n + kBlock);
    char* to = data_.get() + size_;
    for (int i = 0; i < n; i += kBlock) std::memcpy(to + i, s + i, kBlock);
    size_ += n;
  }
  /// Room for n bytes, the old ones not kept: the caller writes them, then
  /// sets the size.
  char* prepare(int n) {
    size_ = 0;
    if (n > capacity_) grow(n);
    return data_.get();
  }
  /// The size, at most the room prepared or reached; the bytes below it
  /// have been written.
  void set_size(int n) { size_ = n; }

  void swap(LineText& other) {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  static constexpr int kFirstCapacity = 512;  // every line of a source fits

  void grow(int need) {
    int capacity = capacity_;
    while (capacity < need) capacity *= 2;
    std::unique_ptr<char[]> data(new char[capacity]());
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  int size_ = 0;
  int capacity_ = 0;
};

}  // namespace tarnel
