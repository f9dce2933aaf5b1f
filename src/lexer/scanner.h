// Turns processed source lines into tokens; the parser pulls one token at a
// time, with its value in yylval and the text of strings in yystring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/run_state.h"
#include "input/include_stack.h"
#include "input/line_reader.h"
#include "input/line_rebuilder.h"
#include "input/line_text.h"
#include "lexer/token_record.h"

namespace tarnel {

class Diagnostics;
struct ReservedSlot;

/// How the scanner takes its tokens. A run takes the common ones from the
/// line in place; tests also run with every token read a character at a
/// time by the character rules, the rules the in-place paths must agree with.
enum class ScanPaths { kInPlace, kCharacterRulesOnly };

/// How pass 2 takes its tokens: a run takes them again from the record
/// pass 1 kept of them, from the place on where the text cannot read
/// otherwise; tests also run with the text read again throughout, which
/// the record must agree with.
enum class PassTwo { kReplay, kReread };

class Scanner final : private ReplayedLines {
 public:
  static constexpr int kStringSize = 128;  // yystring holds 127 characters
  static constexpr int kIdentSize = 80;    // names hold 79 characters

  Scanner(const RunState& run, LineReader& reader, IncludeStack& includes, Diagnostics& diag,
          ScanPaths paths = ScanPaths::kInPlace);

  /// The next token number; 0 at the end of the input.
  int yylex();

  /// How pass 2 takes its tokens; with kReplay, whether the record keeps
  /// each line's text (for a listing or a recorded run, which show every
  /// line; else a line a message shows is built again from its file) and
  /// the read offset of every token, and the bytes it may take before
  /// pass 2 falls back to reading the text.
  struct ReplaySettings {
    PassTwo pass_two = PassTwo::kReread;
    bool keep_text = false;
    bool keep_offsets = false;
    std::size_t budget = 0;
  };
  void replay_with(const ReplaySettings& settings) { settings_ = settings; }
  /// Called as each pass starts: pass 1 records, pass 2 replays what it can.
  void begin_pass(int pass);
  /// True while pass 2 takes its tokens from the record.
  bool replaying() const { return mode_ == Mode::kReplay; }
  /// Told when an include statement's file could not be opened: while
  /// replaying, the tokens pass 1 read from it are passed over, so that
  /// pass 2 goes on after the statement as reading the text would.
  void include_not_opened();

  /// Value of a hexadecimal digit character, or -1 (also for -1).
  static int mydigconv(int c);

  /// The text of the last STRING token (it may hold any byte, NUL included).
  std::string_view string_text() const { return {yystring, static_cast<std::size_t>(yystring_len)}; }
  /// The name of the last LABEL token, whether or not it went to yystring.
  std::string_view label_text() const { return label_text_; }

  std::int16_t yylval = 0;
  char yystring[kStringSize] = {};
  int yystring_len = 0;
  int prevtoken = 0;
  int cflag = 0;

 private:
  // kRead: tokens from the text. kRecord: from the text, each one recorded
  // (pass 1). kAwait: from the text until the reading stands where the
  // record starts (pass 2). kReplay: from the record.
  enum class Mode : std::uint8_t { kRead, kRecord, kAwait, kReplay };

  [[gnu::always_inline]] inline int lex();
  [[gnu::noinline]] int yylex_with_record();
  [[gnu::noinline]] int yylex_keeping_offsets();  // a recorded run's
  [[gnu::noinline]] bool at_line_boundary();
  void restart_record();
  // The command line's runs record a token through record_token, whose
  // short way serves most; with kOffsets (a recorded run) each token
  // recorded keeps its read offset too, and takes the long way.
  void record_token(int token);
  template <bool kOffsets>
  void record_elsewhere(int token);
  [[gnu::noinline]] bool record_place(int token);
  [[gnu::noinline]] void record_texted(int token, std::uint8_t* p);
  [[gnu::noinline]] bool new_offset_chunk();
  void record_line(int line, bool next);
  [[gnu::noinline]] void flush_eols();
  void record_pop();
  int replay_token();
  void pass_over_include();
  std::size_t tokens_taken() const;
  void replay_new_line(int line) {
    CurrentSource& source = reader_.source();
    source.src_line = line;
    shown_plain_ = true;
    shown_number_ = line;
    shown_file_id_ = source.file_id;
  }
  std::string_view shown_line() override;
  int shown_offset() const override;
  int end_of_file_pop();

  template <bool kLineStart>
  [[gnu::always_inline]] inline int token_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int token_at_line_start();
  [[gnu::always_inline]] inline int name_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int name_in_place_out_of_line(const char* p, int at, int avail);
  [[gnu::noinline]] int number_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int slash_in_place(const char* p, int at, int avail);
  [[gnu::noinline]] int token_after_block_comment(int at);
  [[gnu::noinline]] int by_character_rules(int at);
  int character_rules(int c);
  int mydigiscan(int c);
  int leading_zero();
  int string_rule(int delimiter);
  int identifier_rule(int c);
  int name_token(const ReservedSlot* word, int next);
  int dot_rule();
  int shift_rule(int c);
  bool block_comment();  // false when the input ended inside it
  int line_comment();
  int collect(int c, bool underscore);

  const RunState& run_;
  LineReader& reader_;
  IncludeStack& includes_;
  Diagnostics& diag_;
  const unsigned char* start_kinds_;  // what each first character of a token tells the in-place paths
  char ident[kIdentSize] = {};
  int ident_len = 0;
  std::string_view label_text_;

  // Replay.
  ReplaySettings settings_;
  Mode mode_ = Mode::kRead;
  TokenRecord record_{0};
  ReadingPlace place_;  // where the record starts, with the scanner's state there
  int place_cflag_ = 0;
  int place_prevtoken_ = 0;
  std::uint32_t rec_changes_ = 0;  // the place of the last token recorded: its changes, line and file
  int rec_line_ = 0;
  unsigned rec_file_ = 0;
  int rec_text_size_ = 0;  // of the last line whose text was recorded
  std::uint32_t eols_pending_ = 0;
  // rec_changes_ while the next token of that line needs nothing before
  // its own bytes (no EOLs pending, no offsets kept), else kNoPlainLine,
  // which no count of changes equals.
  static constexpr std::uint64_t kNoPlainLine = ~std::uint64_t{0};
  std::uint64_t plain_changes_ = kNoPlainLine;
  LineText scratch_;
  TokenRecord::Cursor cursor_;
  std::uint32_t eols_left_ = 0;
  bool shown_plain_ = false;  // the shown line is line shown_number_ of file shown_file_id_
  int shown_number_ = 0;
  unsigned shown_file_id_ = 0;
  std::string_view shown_text_;  // else its text, in the record
  // A recorded run's read offsets, one a token recorded, in the order of
  // the record: pass 2 counts the tokens it has taken only when a message
  // asks, so replaying pays nothing for them. They are kept in chunks that
  // never move, so keeping one costs no copy.
  // An offset takes two bytes, as it did in the record; one of 0FFFFh or
  // more (a processed line may hold 64 KB) is kLongOffset there and its
  // value in long_offsets_, by the token's index.
  static constexpr std::size_t kOffsetChunk = 8192;
  static constexpr std::uint16_t kLongOffset = 0xFFFF;
  std::vector<std::unique_ptr<std::uint16_t[]>> offsets_;
  std::uint16_t* offset_at_ = nullptr;  // the room left in the last chunk
  std::uint16_t* offset_end_ = nullptr;
  std::vector<std::pair<std::size_t, int>> long_offsets_;
  [[gnu::noinline]] void keep_long_offset(int offset);
  // The count of the tokens before walked_to_, which only moves on.
  mutable TokenRecord::Cursor walked_to_;
  mutable std::size_t walked_ = 0;
  // The tokens of an include passed over leave the offset as it was before
  // them, until a token after them is taken.
  std::size_t skipped_taken_ = static_cast<std::size_t>(-1);
  int skipped_offset_ = 0;
  std::unique_ptr<LineRebuilder> rebuilder_;
};

}  // namespace tarnel
