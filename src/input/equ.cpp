// EQU definitions and their whole-word textual substitution.
#include "input/equ.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "base/messages.h"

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

}  // namespace

// Names of up to 16 bytes are equal when their keys are: the first and the
// last eight bytes cover them (a shorter name is its bytes, zero-padded, in
// both). Reads eight bytes at `s` whatever n is.
EquTable::NameKey EquTable::key_of(const char* s, std::size_t n) {
  if (n >= 8) return {load<std::uint64_t>(s), load<std::uint64_t>(s + n - 8), static_cast<std::uint32_t>(n)};
  const int keep = static_cast<int>(8 * n);  // bits of the first n bytes, where the byte order puts them
  const std::uint64_t mask =
      std::endian::native == std::endian::little ? (std::uint64_t{1} << keep) - 1 : ~(~std::uint64_t{0} >> keep);
  const std::uint64_t bytes = load<std::uint64_t>(s) & mask;
  return {bytes, bytes, static_cast<std::uint32_t>(n)};
}

// The slot of a key among 2^bits: the top bits of a multiplicative hash.
std::size_t EquTable::key_slot(const NameKey& key, int bits) {
  const std::uint64_t mixed = (key.head * 0x9E3779B97F4A7C15ull) ^ (key.tail + key.length) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

namespace {

// Byte equality of two names of n > 16 bytes.
bool same_long_name(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i)) return false;
  return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
}

std::uint64_t length_bit(std::size_t n) { return std::uint64_t{1} << std::min<std::size_t>(n, 63); }

using line_copy::kBlock;

#if defined(__SSE2__)
// The letters, digits and '_' among the sixteen bytes read at p.
std::uint32_t word_chars(const char* p) {
  using line_copy::at_most;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i letter =
      at_most(_mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), _mm_set1_epi8(25));
  const __m128i digit = at_most(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(9));
  const __m128i word = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(word));
}
#else
std::uint32_t word_chars(const char* p) {
  std::uint32_t bits = 0;
  for (int i = 0; i < kBlock; ++i)
    if (kClass[static_cast<unsigned char>(p[i])] == kWordChar) bits |= std::uint32_t{1} << i;
  return bits;
}
#endif

// The end of the run of word characters that starts at p, at most `end`;
// reads up to kBlock - 1 bytes past `end`.
const char* word_end(const char* p, const char* end) {
  for (; p < end; p += kBlock) {
    const std::uint32_t others = ~word_chars(p) & 0xFFFF;
    if (others != 0) return std::min(p + std::countr_zero(others), end);
  }
  return end;
}

}  // namespace

// Names of up to 16 bytes are told apart by their keys alone; the rare
// longer ones have their bytes compared too, out of the common path.
int EquTable::find_long(const char* word, std::size_t n) const {
  if (n > 16) return find_longer(word, n);
  const NameKey key = key_of(word, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key_slot(key, slot_bits_);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.substitute < 0) return -1;
    if (slot.key == key) return slot.substitute;
  }
}

int EquTable::find_longer(const char* word, std::size_t n) const {
  const NameKey key = key_of(word, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key_slot(key, slot_bits_);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.substitute < 0) return -1;
    if (slot.key == key && same_long_name(substitutes_[slot.substitute].name.data(), word, n)) return slot.substitute;
  }
}

void EquTable::index_first(std::string_view name, std::string_view text) {
  const int substitute = static_cast<int>(substitutes_.size());
  std::string padded(text);
  padded.append(kReadPast, '\0');
  substitutes_.push_back({std::string(name), std::move(padded), static_cast<int>(text.size())});
  longest_text_ = std::max(longest_text_, static_cast<int>(text.size()));
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (name.size() == 1) {
    single_[first] = substitute;
    if (!is_blank(name[0])) add_stop(first);  // blanks are never looked up
    return;
  }
  if (2 * (slots_used_ + 1) > static_cast<int>(slots_.size())) {
    std::vector<Slot> old = std::move(slots_);
    slot_bits_ = old.empty() ? 6 : slot_bits_ + 1;
    slots_.assign(std::size_t{1} << slot_bits_, Slot{{0, 0, 0}, -1});
    slots_used_ = 0;
    for (const Slot& slot : old)
      if (slot.substitute >= 0) index_slot(slot);
  }
  char first_eight[8] = {};  // key_of reads eight bytes
  std::copy_n(name.data(), std::min<std::size_t>(name.size(), 8), first_eight);
  index_slot({key_of(name.size() >= 8 ? name.data() : first_eight, name.size()), substitute});
  lengths_ |= length_bit(name.size());
  add_stop(first);
}

void EquTable::index_slot(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = key_slot(slot.key, slot_bits_);
  while (slots_[i].substitute >= 0) i = (i + 1) & mask;
  slots_[i] = slot;
  ++slots_used_;
}

void EquTable::add_stop(unsigned char c) {
  if (stops_[c]) return;
  stops_[c] = true;
  if (stop_count_ == 0) {
    for (auto& row : stop_rows_) row.fill(c);  // the free places repeat a byte of the set
  } else if (stop_count_ < kStopSetSize) {
    stop_rows_[stop_count_].fill(c);
  }
  const bool first = stop_count_++ == 0;
  const unsigned low = first ? c : std::min<unsigned>(stop_low_, c);
  const unsigned high = first ? c : std::max<unsigned>(stop_low_ + stop_span_, c);
  stop_low_ = static_cast<unsigned char>(low);
  stop_span_ = static_cast<unsigned char>(high - low);
  if (stop_count_ > kStopSetSize) {
    stop_rows_[0].fill(stop_low_);
    stop_rows_[1].fill(stop_span_);
  }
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

// The processed line from the copy that scan_line made and the candidate
// bytes it found: built from runs of the copy and the texts of the names.
void EquTable::substitute(LineText& dststr, const char* srcstr, int len) {
  const char* const end = srcstr + len;
  const char* const line = converted_.data();
  int copied = -1;  // once building: the bytes of the line before it are in dststr

  // Replaces the word that starts at the candidate byte `at` when it is a name.
  auto visit = [&](int at) {
    const unsigned char c = static_cast<unsigned char>(srcstr[at]);
    if (!stops_[c]) return;
    int after = at + 1;
    int found = single_[c];  // any other character is a word of its own
    if (kClass[c] == kWordChar) {
      if (at > 0 && kClass[static_cast<unsigned char>(srcstr[at - 1])] == kWordChar) return;  // inside a word
      after = static_cast<int>(word_end(srcstr + after, end) - srcstr);
      const std::size_t length = after - at;
      if (length > 1) found = lengths_ & length_bit(length) ? find_long(srcstr + at, length) : -1;
    }
    if (found < 0) return;
    if (copied < 0) {  // the first replaced word: building starts
      dststr.set_size(0);
      copied = 0;
    }
    const Substitute& substitute = substitutes_[found];
    dststr.append_blocks(line + copied, at - copied);
    dststr.append_blocks(substitute.padded_text.data(), substitute.text_length);
    copied = after;
    // Texts built from texts grow without bound (each definition line can
    // hold a hundred copies of the one before): a line past the limit is
    // taken as the memory running out.
    if (static_cast<std::size_t>(dststr.size()) > kMaxProcessedLine) throw std::bad_alloc();
  };

  const std::uint32_t* const found = found_.data();
  for (int base = 0, turn = 0; base < len; base += 2 * kBlock, ++turn)
    for (std::uint32_t todo = found[turn]; todo != 0; todo &= todo - 1) visit(base + std::countr_zero(todo));
  if (copied < 0) {
    take_copy(dststr, len);
  } else {
    dststr.append_blocks(line + copied, len + 1 - copied);
  }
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
    diag_.yyerror(msg::kEquMissing);
    return 0;
  }
  if (run_.pass == 2) return 1;
  equ_mass_.push_back({std::string(name), std::string(text), static_cast<int>(text.size())});
  if (diag_.recorder) diag_.recorder->equ(name, text);
  const int entry = static_cast<int>(equ_mass_.size()) - 1;
  if (first_.emplace(std::string(name), entry).second) index_first(name, text);
  return 1;
}

}  // namespace tarnel
