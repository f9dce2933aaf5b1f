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

using line_copy::kBlock;

#if defined(__SSE2__)
// The word characters among the sixteen bytes read at p.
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
    if (is_word_char(p[i])) bits |= std::uint32_t{1} << i;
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
  while (i_ < len_ && is_blank_char(line_[i_])) ++i_;
  int start = i_;
  while (i_ < len_ && line_[i_] != '\n' && line_[i_] != ';') ++i_;
  int end = i_;
  while (end > start && is_blank_char(line_[end - 1])) --end;
  return std::string_view(line_ + start, end - start);
}

// The processed line from the copy that scan_line made and the name starts
// it found: built from runs of the copy and the texts of the names.
void EquTable::substitute(ScanNotes& notes, LineText& dststr, const char* srcstr, int len) {
  const char* const end = srcstr + len;
  const char* const line = notes.converted.data();
  int copied = -1;  // once building: the bytes of the line before it are in dststr

  // Replaces the word that starts at the byte `at` when it is a name.
  auto visit = [&](int at) {
    const char c = srcstr[at];
    if (!names_.starts_name(c)) return;
    int after = at + 1;
    int found = names_.find_single(static_cast<unsigned char>(c));  // any other character is a word of its own
    if (is_word_char(c)) {
      if (at > 0 && is_word_char(srcstr[at - 1])) return;  // inside a word
      after = static_cast<int>(word_end(srcstr + after, end) - srcstr);
      const std::size_t length = after - at;
      if (length > 1) found = names_.find_word(srcstr + at, length);
    }
    if (found < 0) return;
    if (copied < 0) {  // the first replaced word: building starts
      dststr.set_size(0);
      copied = 0;
    }
    const EquNames::Entry& entry = names_.entry(found);
    dststr.append_blocks(line + copied, at - copied);
    dststr.append_blocks(entry.padded_text.data(), entry.text_length);
    copied = after;
    // Texts built from texts grow without bound (each definition line can
    // hold a hundred copies of the one before): a line past the limit is
    // taken as the memory running out.
    if (static_cast<std::size_t>(dststr.size()) > kMaxProcessedLine) throw std::bad_alloc();
  };

  const std::uint32_t* const starts = notes.name_starts.data();
  for (int base = 0, pair = 0; base < len; base += kTwoBlocks, ++pair)
    for (std::uint32_t todo = starts[pair]; todo != 0; todo &= todo - 1) visit(base + std::countr_zero(todo));
  if (copied < 0) {
    take_copy(notes, dststr, len);
  } else {
    dststr.append_blocks(line + copied, len + 1 - copied);
  }
}

EquTable::Verdict EquTable::split_definition(const char* srcstr, int len, std::string_view& name,
                                             std::string_view& text) {
  WordSplitter words(srcstr, len);
  words.nextword_reset();
  name = words.nextword();
  if (name.empty()) return kNoDefinition;
  std::string_view word;
  do {
    word = words.nextword();
  } while (word.size() == 1 && is_blank_char(word[0]));
  if (word.size() != 3) return kNoDefinition;
  for (int k = 0; k < 3; ++k) {
    char c = word[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "equ"[k]) return kNoDefinition;
  }
  word = words.nextword();
  if (word.size() != 1 || !is_blank_char(word[0])) return kNoDefinition;
  text = words.nextword_rest();
  return text.empty() ? kNoText : kDefinition;
}

int EquTable::equsearch_definition(const char* srcstr, int len) {
  std::string_view name, text;
  switch (split_definition(srcstr, len, name, text)) {
    case kNoDefinition:
      return 0;
    case kNoText:
      diag_.yyerror(msg::kEquMissing);
      return 0;
    case kDefinition:
      break;
  }
  if (run_.pass == 2) return 1;
  names_.add(name, text);
  if (diag_.recorder) [[unlikely]]
    diag_.recorder->equ(name, text);
  return 1;
}

}  // namespace tarnel
