// The tokens of pass 1 as a byte code, for pass 2 to take again: written in
// blocks one after another, never moved, and given up past a budget.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnel {

class TokenRecord {
 public:
  /// The codes. A byte below kFirstEvent is a token whose yylval is 0: a
  /// character token below 0x80 by its own code, a named token from 256 on
  /// at kNamedBase + (token - 256). The events:
  enum Code : std::uint8_t {
    kNamedBase = 0x80,
    kFirstEvent = 0xC0,
    kValued = kFirstEvent,  // the token's code (1 byte), yylval (2 bytes)
    kWide,                  // token (2 bytes), yylval (2 bytes): a token without a code
    kTexted,                // token (2), yylval (2), length (1), the text
    kLine,                  // line number (varint): a new line, the current file's line of that number
    kLineText,              // line number, length (varints), the text: a new line, shown as held here
    kEolRun,                // count (varint): so many new lines of the next numbers, each one EOL token
    kPop,                   // depth (varint): the current file ended and the one below it goes on, so many below it
    kNextLine,              // a new line, the current file's next: kLine of the line number after the last
    kNextLineText,          // length (varint), the text: kLineText of the line number after the last
    kBlockEnd,              // after the last event of each block, which a reader may meet before it checks the end
  };
  static constexpr int kTokenCodes = kFirstEvent;

  /// A record that gives itself up once it would hold more than `budget` bytes.
  explicit TokenRecord(std::size_t budget) : budget_(budget) {}

  /// False once given up.
  bool kept() const { return kept_; }
  /// Empties the record (it is kept again).
  void clear() {
    blocks_.clear();
    held_ = 0;
    kept_ = true;
    at_ = end_ = nullptr;
  }
  /// Gives the record up, and its memory.
  void give_up() {
    clear();
    kept_ = false;
  }

  /// Counts `n` bytes kept beside the record (for its events) against its
  /// budget; false, the record given up, when they would pass it.
  bool charge(std::size_t n) {
    if (!kept_ || held_ + n > budget_) {
      give_up();
      return false;
    }
    held_ += n;
    return true;
  }

  /// Room for an event of at most `n` bytes, to be ended by commit; null
  /// when the record is (now) given up.
  std::uint8_t* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) >= n) return at_;
    return new_block(n);
  }
  void commit(std::uint8_t* end) { at_ = end; }
  /// Ends the writing: the record can be read.
  void finish() {
    if (blocks_.empty()) return;
    Block& last = blocks_.back();
    last.used = static_cast<std::size_t>(at_ - last.data.get());
    last.data[last.used] = kBlockEnd;
  }

  /// Reading from the start, once finished: `next` gives the bytes of the next block, or
  /// false when there are no more. The byte at a block's end is kBlockEnd.
  struct Cursor {
    const std::uint8_t* at = nullptr;
    const std::uint8_t* end = nullptr;
    std::size_t block = 0;
  };
  bool next(Cursor& cursor) const {
    while (cursor.block < blocks_.size()) {
      const Block& b = blocks_[cursor.block++];
      if (b.used == 0) continue;
      cursor.at = b.data.get();
      cursor.end = cursor.at + b.used;
      return true;
    }
    return false;
  }

  static std::uint8_t* put_varint(std::uint8_t* p, std::uint32_t v) {
    while (v >= 0x80) {
      *p++ = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(v);
    return p;
  }
  static std::uint32_t get_varint(const std::uint8_t*& p) {
    std::uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = *p++;
      v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if (b < 0x80) return v;
    }
  }
  static constexpr std::size_t kMaxVarint = 5;

 private:
  static constexpr std::size_t kBlockSize = 1 << 16;
  struct Block {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size;
    std::size_t used;
  };

  [[gnu::noinline]] std::uint8_t* new_block(std::size_t n) {
    if (!kept_) return nullptr;
    const std::size_t size = std::max(n + 1, kBlockSize);  // and kBlockEnd
    if (held_ + size > budget_) {
      give_up();
      return nullptr;
    }
    finish();
    blocks_.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]), size, 0});
    held_ += size;
    at_ = blocks_.back().data.get();
    end_ = at_ + size - 1;
    return at_;
  }

  std::size_t budget_;
  std::size_t held_ = 0;
  bool kept_ = true;
  std::vector<Block> blocks_;
  std::uint8_t* at_ = nullptr;
  std::uint8_t* end_ = nullptr;
};

}  // namespace tarnel
