// Semantic tokens: every word of a file classified as the assembler reads
// it (labels, local labels, EQU names, SFR and bit names, registers,
// mnemonics, directives, numbers, strings, comments, operators), from the
// program's record and the scanner's tokens, as plain data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/program.h"

namespace tarnel::lsp {

/// The token types, in the legend's order (standard names, so that clients
/// colour them without a grammar).
enum class SemanticType : std::uint8_t {
  function,     // a code label, a local label
  variable,     // a DS label (an internal RAM address), a register, '$'
  macro,        // an EQU name: a text put in its place
  keyword,      // a mnemonic, a directive (ORG, DB, ..., .include, EQU)
  number,
  string,
  comment,      // also text the assembler never reads (after the end-of-file byte)
  op,           // an operator, '#' and '@'
  property,     // an SFR name
  enum_member,  // a bit name
};
inline constexpr std::array<std::string_view, 10> kSemanticTypes = {
    "function", "variable", "macro", "keyword", "number", "string", "comment", "operator", "property", "enumMember"};

/// The modifiers, as bits in the legend's order: the standard ones, then
/// what a local label is and what an EQU name's text is (a value, a
/// register, an SFR or a bit).
enum SemanticModifier : std::uint32_t {
  declaration = 1u << 0,      // a label's or EQU name's own definition
  readonly = 1u << 1,         // '$', EQU names
  default_library = 1u << 2,  // the assembler's own words: registers, SFR and bit names, '$'
  local = 1u << 3,            // a local label (_n)
  value = 1u << 4,            // an EQU name whose text is an expression with a value
  reg = 1u << 5,              // an EQU name whose text is a register
  sfr = 1u << 6,              // an EQU name whose text is an SFR name
  bit = 1u << 7,              // an EQU name whose text is a bit (a bit name, byte.bit, SFR.bit)
};
inline constexpr std::array<std::string_view, 8> kSemanticModifiers = {
    "declaration", "readonly", "defaultLibrary", "local", "value", "register", "sfr", "bit"};

struct SemanticToken {
  int line;   // 0-based
  int begin;  // byte columns of the line
  int end;
  SemanticType type;
  std::uint32_t modifiers;
};

/// The tokens of `path` on lines [first, last] (0-based, inclusive), in
/// order. `buffer`: the editor's whole text of the file when it has one:
/// its bytes past the end-of-file byte, which the assembler never reads,
/// are comments.
std::vector<SemanticToken> semantic_tokens(const Program& program, const std::string& path, int first, int last,
                                           std::string_view buffer = {});

/// The protocol's encoding of `tokens`: five numbers a token (line and
/// start relative to the token before, length, type, modifiers), its
/// columns in the units that `character` (line, byte column) gives.
std::vector<std::uint32_t> encode_semantic(const std::vector<SemanticToken>& tokens,
                                           const std::function<int(int line, int column)>& character);

/// One edit of an earlier result's data: `deleted` numbers from `start`
/// replaced by `data`.
struct SemanticEdit {
  std::size_t start;
  std::size_t deleted;
  std::vector<std::uint32_t> data;
};

/// The last result sent for each document, so that the next one can go as
/// the edit of it that the protocol's delta request asks for.
class SemanticResults {
 public:
  /// Keeps `data` as the document's last result and gives it its id.
  std::string keep(const std::string& uri, std::vector<std::uint32_t> data);
  /// The edit from the result `previous` to `data` (kept as the new last
  /// one), or nothing when `previous` is not the document's last result.
  std::optional<SemanticEdit> edit(const std::string& uri, const std::string& previous,
                                   const std::vector<std::uint32_t>& data);
  void forget(const std::string& uri) { last_.erase(uri); }

 private:
  struct Last {
    std::string id;
    std::vector<std::uint32_t> data;
  };
  std::map<std::string, Last> last_;
  std::uint64_t next_ = 0;
};

}  // namespace tarnel::lsp
