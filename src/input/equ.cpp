// EQU definitions and their whole-word textual substitution.
#include "input/equ.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/diagnostics.h"

namespace tarnel {
namespace {

constexpr bool is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum : unsigned char { kOther, kWordChar, kSpace, kTab };

constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = is_word_char(static_cast<unsigned char>(c)) ? kWordChar : kOther;
  a[' '] = kSpace;
  a['\t'] = kTab;
  return a;
}();

template <typename T>
T load(const char* s) {
  T v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// A hash of a name of two bytes or more from its length and its first and
// last two bytes, without a loop over the bytes.
std::uint32_t name_hash(const char* s, std::size_t n) {
  const std::uint32_t ends = load<std::uint16_t>(s) | std::uint32_t{load<std::uint16_t>(s + n - 2)} << 16;
  const std::uint32_t h = (ends ^ static_cast<std::uint32_t>(n) * 0x9E3779B9u) * 0x85EBCA6Bu;
  return h ^ (h >> 15);
}

// Byte equality of two names of n >= 2 bytes, by overlapping loads.
bool same_name(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return load<std::uint64_t>(a) == load<std::uint64_t>(b) && load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
  if (n >= 4) return load<std::uint32_t>(a) == load<std::uint32_t>(b) && load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
  return load<std::uint16_t>(a) == load<std::uint16_t>(b) && load<std::uint16_t>(a + n - 2) == load<std::uint16_t>(b + n - 2);
}

std::uint64_t length_bit(std::size_t n) { return std::uint64_t{1} << std::min<std::size_t>(n, 63); }

}  // namespace

int EquTable::find_long(const char* word, std::size_t n) const {
  const std::uint32_t h = name_hash(word, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry < 0) return -1;
    const std::string& name = equ_mass_[slot.entry].name;
    if (slot.hash == h && name.size() == n && same_name(name.data(), word, n)) return slot.entry;
  }
}

void EquTable::index_first(std::string_view name, int entry) {
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (name.size() == 1) {
    single_[first] = entry;
    if (!is_blank(name[0])) add_stop(first);  // blanks are never looked up
    return;
  }
  if (2 * (slots_used_ + 1) > static_cast<int>(slots_.size())) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{0, -1});
    slots_used_ = 0;
    for (const Slot& slot : old)
      if (slot.entry >= 0) index_first(equ_mass_[slot.entry].name, slot.entry);
  }
  const std::uint32_t h = name_hash(name.data(), name.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  while (slots_[i].entry >= 0) i = (i + 1) & mask;
  slots_[i] = Slot{h, entry};
  ++slots_used_;
  lengths_ |= length_bit(name.size());
  add_stop(first);
}

void EquTable::add_stop(unsigned char c) {
  const bool first = !has_stop_range_;
  has_stop_range_ = true;
  stops_[c] = true;
  const unsigned low = first ? c : std::min<unsigned>(stop_low_, c);
  const unsigned high = first ? c : std::max<unsigned>(stop_low_ + stop_span_, c);
  stop_low_ = static_cast<unsigned char>(low);
  stop_span_ = static_cast<unsigned char>(high - low);
}

// The first stop byte in [p, end), or end. Sixteen bytes at a time are
// tested first against the range of the stop bytes and the tab; only a
// block with a byte in them is looked at byte by byte.
const char* EquTable::next_stop(const char* p, const char* end) const {
#if defined(__GNUC__)
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  typedef std::uint64_t Halves __attribute__((vector_size(16)));
  for (; end - p >= 16; p += 16) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    const Bytes hit = static_cast<Bytes>((v - stop_low_) <= stop_span_) | static_cast<Bytes>(v == '\t');
    const Halves halves = reinterpret_cast<Halves>(hit);
    if ((halves[0] | halves[1]) == 0) continue;
    for (int k = 0; k < 16; ++k)
      if (stops_[static_cast<unsigned char>(p[k])]) return p + k;
  }
#endif
  while (end - p >= 4 && !stops_[static_cast<unsigned char>(p[0])] && !stops_[static_cast<unsigned char>(p[1])] &&
         !stops_[static_cast<unsigned char>(p[2])] && !stops_[static_cast<unsigned char>(p[3])])
    p += 4;
  while (p < end && !stops_[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

std::string_view WordSplitter::nextword() {
  if (i_ >= len_ || line_[i_] == '\n') return {};
  int start = i_;
  if (is_word_char(line_[i_])) {
    while (i_ < len_ && is_word_char(line_[i_])) ++i_;
  } else {
    ++i_;  // a blank, a tab or any other character is a word of its own
  }
  return std::string_view(line_ + start, i_ - start);
}

std::string_view WordSplitter::nextword_rest() {
  while (i_ < len_ && is_blank(line_[i_])) ++i_;
  int start = i_;
  while (i_ < len_ && line_[i_] != '\n' && line_[i_] != ';') ++i_;
  int end = i_;
  while (end > start && is_blank(line_[end - 1])) --end;
  return std::string_view(line_ + start, end - start);
}

// The processed line starts as a copy of the line, in which a tab becomes a
// blank in place; from the first replaced word on, the rest is built up a
// run at a time. The scan stops only at a tab and at the bytes that can
// begin a defined name.
void EquTable::equreplace(std::string& dststr, const char* srcstr, int len) const {
  const char* newline = static_cast<const char*>(std::memchr(srcstr, '\n', len));
  replace_text(dststr, srcstr, static_cast<int>(newline ? newline - srcstr : len));
}

void EquTable::replace_text(std::string& dststr, const char* srcstr, int len) const {
  const char* const end = srcstr + len;
  dststr.assign(srcstr, len);
  const char* copied = nullptr;  // once building: everything before it is in dststr
  for (const char* p = srcstr;;) {
    p = next_stop(p, end);
    if (p == end) break;
    const char* word = p;
    const unsigned char c = static_cast<unsigned char>(*p++);
    if (c == '\t') {
      if (!copied) {
        dststr[word - srcstr] = ' ';
      } else {
        dststr.append(copied, word - copied);
        dststr.push_back(' ');
        copied = p;
      }
      continue;
    }
    int entry = single_[c];  // any other character is a word of its own
    if (kClass[c] == kWordChar) {
      if (word > srcstr && kClass[static_cast<unsigned char>(word[-1])] == kWordChar) continue;  // inside a word
      while (p < end && kClass[static_cast<unsigned char>(*p)] == kWordChar) ++p;
      const std::size_t n = p - word;
      if (n > 1) entry = lengths_ & length_bit(n) ? find_long(word, n) : -1;
    }
    if (entry < 0) continue;
    if (!copied) {
      dststr.resize(word - srcstr);
    } else {
      dststr.append(copied, word - copied);
    }
    dststr.append(equ_mass_[entry].val);
    copied = p;
    // Texts built from texts grow without bound (each definition line can
    // hold a hundred copies of the one before): a line past the limit is
    // taken as the memory running out.
    if (dststr.size() > kMaxProcessedLine) throw std::bad_alloc();
  }
  if (copied) dststr.append(copied, end - copied);
  dststr.push_back('\n');
}

int EquTable::equsearch_definition(const char* srcstr, int len) {
  WordSplitter words(srcstr, len);
  words.nextword_reset();
  std::string_view name = words.nextword();
  if (name.empty()) return 0;
  std::string_view word;
  do {
    word = words.nextword();
  } while (word.size() == 1 && is_blank(word[0]));
  if (word.size() != 3) return 0;
  for (int k = 0; k < 3; ++k) {
    char c = word[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "equ"[k]) return 0;
  }
  word = words.nextword();
  if (word.size() != 1 || !is_blank(word[0])) return 0;
  std::string_view text = words.nextword_rest();
  if (text.empty()) {
    diag_.yyerror("EQU missing Err3");
    return 0;
  }
  if (run_.pass == 2) return 1;
  equ_mass_.push_back({std::string(name), std::string(text), static_cast<int>(text.size())});
  const int entry = static_cast<int>(equ_mass_.size()) - 1;
  if (first_.emplace(std::string(name), entry).second) index_first(name, entry);
  return 1;
}

}  // namespace tarnel
