// EQU definitions and their whole-word textual substitution.
#include "input/equ.h"

#include "driver/diagnostics.h"

namespace tarnel {
namespace {

bool is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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
  while (i_ < len_ && is_blank(line_[i_])) ++i_;
  int start = i_;
  while (i_ < len_ && line_[i_] != '\n' && line_[i_] != ';') ++i_;
  int end = i_;
  while (end > start && is_blank(line_[end - 1])) --end;
  return std::string_view(line_ + start, end - start);
}

void EquTable::equreplace(std::string& dststr, const char* srcstr, int len) const {
  dststr.clear();
  const bool any = !equ_mass_.empty();
  int i = 0;
  while (i < len && srcstr[i] != '\n') {
    unsigned char c = srcstr[i];
    if (is_blank(c)) {
      dststr.push_back(' ');
      ++i;
      continue;
    }
    int start = i++;
    if (is_word_char(c))
      while (i < len && is_word_char(srcstr[i])) ++i;
    std::string_view word(srcstr + start, i - start);
    if (any) {
      if (auto it = first_.find(word); it != first_.end()) {
        dststr.append(equ_mass_[it->second].val);
        continue;
      }
    }
    dststr.append(word);
  }
  dststr.push_back('\n');
}

int EquTable::equsearch(const char* srcstr, int len) {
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
  first_.emplace(std::string(name), static_cast<int>(equ_mass_.size()) - 1);
  return 1;
}

}  // namespace tarnel
