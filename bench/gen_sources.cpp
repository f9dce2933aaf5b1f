// Writes a benchmark source for the assembler, the same bytes on every run for
// a shape and a line count: "program" fills the 64 KB code space as a firmware
// image does; "stream" is a long source of comments and EQU-substituted text
// with a few code lines. Prints the mix it wrote.
//
// Every source assembles with 0 errors: at most 1024 label definitions, code
// within 64 KB, lines well under 256 characters, EQU names defined before
// use, and every jump target chosen from the addresses the generator counts
// out itself, so that relative jumps and 2 KB pages are in range by
// construction.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast, and the same sequence on every platform.
class Rng {
 public:
  // The caller passes a constant seed. Each draw advances the single state, so adding, removing or
  // reordering a draw anywhere changes everything generated after it.
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A whole number from 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Both ends are included: between(1, 4) draws below(4) and gives 1, 2, 3 or 4. hi must not be
  // less than lo, since below takes a remainder by the width of the range.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // The top 53 bits fill a double's mantissa exactly, giving a fraction from 0 up to but not
  // including 1. So p = 0 never holds and p = 1 does every time, though both still use up a draw.
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // The list must not be empty: below(0) would take a remainder by zero.
    return v[below(static_cast<int>(v.size()))];
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Instruction forms. In the operands, %n is a register R0-R7, %i is @R0 or
// @R1, %d a direct address, %k an immediate byte, %w an immediate word, %b a
// bit, %t a jump target; everything else is written as it stands.

enum class Target { none, rel, abs11, abs16 };

// One way to write an instruction. The size is its length in bytes, which the generator adds to
// its own address count, so a wrong size would shift every later label and jump. The target tells
// which range rule a %t operand must meet. The weight is relative to the sum of the weights, not a
// percentage.
struct Form {
  const char* mnemonic;
  const char* operands;
  int size;
  Target target;
  double weight;
};

// clang-format off
const Form kForms[] = {
    {"NOP", "", 1, Target::none, 0.6},        {"RET", "", 1, Target::none, 2.5},
    {"RETI", "", 1, Target::none, 0.2},       {"RR", "A", 1, Target::none, 0.4},
    {"RRC", "A", 1, Target::none, 0.6},       {"RL", "A", 1, Target::none, 0.4},
    {"RLC", "A", 1, Target::none, 0.6},       {"SWAP", "A", 1, Target::none, 0.5},
    {"DA", "A", 1, Target::none, 0.3},        {"INC", "A", 1, Target::none, 1.0},
    {"INC", "%d", 2, Target::none, 1.0},      {"INC", "%i", 1, Target::none, 0.6},
    {"INC", "%n", 1, Target::none, 1.5},      {"INC", "DPTR", 1, Target::none, 0.8},
    {"DEC", "A", 1, Target::none, 0.5},       {"DEC", "%d", 2, Target::none, 0.7},
    {"DEC", "%i", 1, Target::none, 0.3},      {"DEC", "%n", 1, Target::none, 1.0},
    {"MUL", "AB", 1, Target::none, 0.3},      {"DIV", "AB", 1, Target::none, 0.3},
    {"ADD", "A,%k", 2, Target::none, 1.0},    {"ADD", "A,%d", 2, Target::none, 0.8},
    {"ADD", "A,%i", 1, Target::none, 0.4},    {"ADD", "A,%n", 1, Target::none, 1.0},
    {"ADDC", "A,%k", 2, Target::none, 0.6},   {"ADDC", "A,%d", 2, Target::none, 0.5},
    {"ADDC", "A,%i", 1, Target::none, 0.2},   {"ADDC", "A,%n", 1, Target::none, 0.6},
    {"SUBB", "A,%k", 2, Target::none, 0.6},   {"SUBB", "A,%d", 2, Target::none, 0.5},
    {"SUBB", "A,%i", 1, Target::none, 0.2},   {"SUBB", "A,%n", 1, Target::none, 0.6},
    {"JB", "%b,%t", 3, Target::rel, 1.0},     {"JNB", "%b,%t", 3, Target::rel, 1.0},
    {"JBC", "%b,%t", 3, Target::rel, 0.3},    {"JC", "%t", 2, Target::rel, 0.8},
    {"JNC", "%t", 2, Target::rel, 0.8},       {"JZ", "%t", 2, Target::rel, 1.0},
    {"JNZ", "%t", 2, Target::rel, 1.2},       {"SJMP", "%t", 2, Target::rel, 1.5},
    {"AJMP", "%t", 2, Target::abs11, 0.8},    {"ACALL", "%t", 2, Target::abs11, 1.2},
    {"LJMP", "%t", 3, Target::abs16, 1.0},    {"LCALL", "%t", 3, Target::abs16, 2.0},
    {"CALL", "%t", 3, Target::abs16, 0.5},    {"JMP", "%t", 3, Target::abs16, 0.3},
    {"JMP", "@A+DPTR", 1, Target::none, 0.2}, {"CJNE", "A,%k,%t", 3, Target::rel, 1.0},
    {"CJNE", "A,%d,%t", 3, Target::rel, 0.4}, {"CJNE", "%i,%k,%t", 3, Target::rel, 0.3},
    {"CJNE", "%n,%k,%t", 3, Target::rel, 0.5}, {"DJNZ", "%d,%t", 3, Target::rel, 0.4},
    {"DJNZ", "%n,%t", 2, Target::rel, 1.5},   {"PUSH", "%d", 2, Target::none, 1.0},
    {"POP", "%d", 2, Target::none, 1.0},      {"ANL", "%d,A", 2, Target::none, 0.3},
    {"ANL", "%d,%k", 3, Target::none, 0.4},   {"ANL", "A,%k", 2, Target::none, 0.8},
    {"ANL", "A,%d", 2, Target::none, 0.3},    {"ANL", "A,%i", 1, Target::none, 0.1},
    {"ANL", "A,%n", 1, Target::none, 0.3},    {"ANL", "C,/%b", 2, Target::none, 0.2},
    {"ANL", "C,%b", 2, Target::none, 0.3},    {"ORL", "%d,A", 2, Target::none, 0.3},
    {"ORL", "%d,%k", 3, Target::none, 0.4},   {"ORL", "A,%k", 2, Target::none, 0.8},
    {"ORL", "A,%d", 2, Target::none, 0.3},    {"ORL", "A,%i", 1, Target::none, 0.1},
    {"ORL", "A,%n", 1, Target::none, 0.3},    {"ORL", "C,/%b", 2, Target::none, 0.2},
    {"ORL", "C,%b", 2, Target::none, 0.3},    {"XRL", "%d,A", 2, Target::none, 0.2},
    {"XRL", "%d,%k", 3, Target::none, 0.3},   {"XRL", "A,%k", 2, Target::none, 0.5},
    {"XRL", "A,%d", 2, Target::none, 0.2},    {"XRL", "A,%i", 1, Target::none, 0.1},
    {"XRL", "A,%n", 1, Target::none, 0.3},    {"CLR", "%b", 2, Target::none, 1.0},
    {"CLR", "C", 1, Target::none, 1.0},       {"CLR", "A", 1, Target::none, 1.5},
    {"CPL", "%b", 2, Target::none, 0.6},      {"CPL", "C", 1, Target::none, 0.3},
    {"CPL", "A", 1, Target::none, 0.3},       {"SETB", "%b", 2, Target::none, 1.0},
    {"SETB", "C", 1, Target::none, 0.6},      {"XCH", "A,%d", 2, Target::none, 0.3},
    {"XCH", "A,%i", 1, Target::none, 0.2},    {"XCH", "A,%n", 1, Target::none, 0.4},
    {"XCHD", "A,%i", 1, Target::none, 0.1},   {"MOV", "DPTR,%w", 3, Target::none, 1.5},
    {"MOV", "%b,C", 2, Target::none, 0.4},    {"MOV", "%d,%k", 3, Target::none, 2.0},
    {"MOV", "%d,%d", 3, Target::none, 1.0},   {"MOV", "%d,%i", 2, Target::none, 0.3},
    {"MOV", "%d,%n", 2, Target::none, 0.8},   {"MOV", "%d,A", 2, Target::none, 2.0},
    {"MOV", "C,%b", 2, Target::none, 0.5},    {"MOV", "A,%k", 2, Target::none, 3.0},
    {"MOV", "%i,%k", 2, Target::none, 0.5},   {"MOV", "%n,%k", 2, Target::none, 2.5},
    {"MOV", "%i,%d", 2, Target::none, 0.3},   {"MOV", "%n,%d", 2, Target::none, 0.8},
    {"MOV", "A,%d", 2, Target::none, 2.5},    {"MOV", "A,%i", 1, Target::none, 1.0},
    {"MOV", "A,%n", 1, Target::none, 2.5},    {"MOV", "%i,A", 1, Target::none, 1.0},
    {"MOV", "%n,A", 1, Target::none, 2.0},    {"MOVC", "A,@A+DPTR", 1, Target::none, 0.6},
    {"MOVC", "A,@A+PC", 1, Target::none, 0.2}, {"MOVX", "A,@DPTR", 1, Target::none, 0.6},
    {"MOVX", "A,%i", 1, Target::none, 0.3},   {"MOVX", "@DPTR,A", 1, Target::none, 0.6},
    {"MOVX", "%i,A", 1, Target::none, 0.3},
};
// clang-format on

const std::vector<std::string> kSfrs = {"ACC",  "B",   "PSW", "SP",  "DPL", "DPH",  "P0",   "P1", "P2", "P3",  "TMOD",
                                        "TCON", "TH0", "TL0", "TH1", "TL1", "SCON", "SBUF", "IE", "IP", "PCON"};
const std::vector<std::string> kBitSfrs = {"ACC", "B", "PSW", "P0", "P1", "P2", "P3", "IP", "IE", "TCON", "SCON"};
const std::vector<std::string> kBitNames = {"F0",  "OV",  "RS0", "RS1",  "TR0", "TR1", "TF0", "TF1", "IT0",
                                            "IE0", "TI",  "RI",  "REN",  "EA",  "ET0", "ES",  "EX0", "PX0",
                                            "PT0", "RXD", "TXD", "INT0", "T0",  "T1",  "WR",  "RD",  "CY"};
// clang-format off
const std::vector<std::string> kWords = {
    "the",    "timer",  "count",  "reload", "byte",   "value",  "buffer", "serial", "port",  "flag",
    "set",    "clear",  "when",   "after",  "before", "read",   "write",  "next",   "last",  "table",
    "entry",  "index",  "pointer", "carry", "result", "sum",    "high",   "low",    "loop",  "until",
    "zero",   "done",   "wait",   "for",    "interrupt", "mask", "bank",  "register", "stack", "save",
    "restore", "checksum", "digit", "ascii", "convert", "shift", "left", "right",  "bit",   "mode",
    "baud",   "rate",   "divide", "by",     "two",    "of",     "and",    "to",     "from",  "in",
    "is",     "a",      "on",     "off",    "led",    "key",    "scan",   "debounce", "tick", "state",
    "machine", "send",  "receive", "character", "string", "end", "start", "frame",  "error", "retry"};
const std::vector<std::string> kRoutineWords = {"init", "read", "write", "send", "recv",   "wait",  "calc",
                                                "check", "update", "clear", "scan", "load", "store", "convert",
                                                "delay", "task", "poll", "handle", "fill", "copy"};
const std::vector<std::string> kInnerWords = {"loop", "next", "skip", "done", "again", "cont", "exit",
                                              "retry", "more", "over", "wait", "test"};
const std::vector<std::string> kTableWords = {"tbl", "msg", "txt", "tab", "font", "crc", "lut"};
const std::vector<std::string> kEquWords = {"TICKS", "COUNT", "STATE", "FLAGS", "INDEX", "TEMP", "BUF",
                                            "MODE",  "LEVEL", "SUM",   "BAUD",  "RELOAD", "LIMIT", "MASK",
                                            "DELAY", "PTR",   "SIZE",  "KEY",   "LED",   "CHAN"};

// ---------------------------------------------------------------------------

struct Shape {
  // These four shares are compared with one random number as running sums, so together they must
  // not exceed 1. What is left over becomes comment lines.
  double instr, data, blank, label_only;  // per body line; the rest are comment lines
  double global_label, local_label;       // per instruction line, in front of it
  double table_label;                     // per DB or DW line
  // Also the address where the code ends, since counting starts at 0. The bytes before the body's
  // start are included.
  int code_bytes;                          // code bytes the whole source holds
  double equ_in_comment;                   // share of comment lines naming EQU names
  int comment_min, comment_max;            // length of a comment line's text
};
// clang-format on

struct CodeLabel {
  int addr;
  std::string name;
};

// A jump whose target is still open: the index of its line in the output, the address of the
// instruction, its length and its range rule. It is kept until all the labels are known, so that a
// jump can also go forward.
struct Jump {
  std::size_t line;
  int addr;
  int size;
  Target target;
};

// Stands in a line where a jump target will go. No other generated text contains this character,
// and a form has at most one %t, so a search finds the right place.
constexpr char kHole = '\x01';
constexpr int kStems = 9;          // local labels _1 to _9
// Counts the header's data labels, globals and locals together. When it is reached, the define
// functions do nothing and the source goes on without new labels.
constexpr int kLabelLimit = 1020;  // below the table's 1024 definitions
// Matches the header's last ORG, 30h. Both must change together, or the counted addresses no
// longer agree with the assembled ones.
constexpr int kBodyStart = 0x30;

// Stems count from 0 but names from 1, so stem 0 is _1 and stem 8 is _9.
std::string local_name(int stem) { return std::string{'_', static_cast<char>('1' + stem)}; }

// Builds the whole source in memory, then writes it. Call run() once, before write() or report().
// The address count only grows while the body is written, which keeps the label lists sorted for
// the searches made when jumps are resolved.
class Generator {
 public:
  Generator(const Shape& shape, long lines) : shape_(shape), lines_(lines), rng_(0x7A21E1B5C0DE51ull) {}

  void run();
  void write(std::FILE* out) const;
  void report(std::FILE* out, const char* name) const;

 private:
  void header();
  void equ_block();
  void body(long count);
  void pad_and_end(long lines_left);

  // Adds one line, counted with its newline. The limit is checked while a jump target is still a
  // single character, which leaves room for the label name put in later. A line over the limit
  // ends the program before an output file is opened.
  void add(std::string text) {
    if (text.size() >= 200) {
      std::fprintf(stderr, "generated line too long: %s\n", text.c_str());
      std::exit(1);
    }
    bytes_ += text.size() + 1;
    lines_out_.push_back(std::move(text));
  }
  std::string indent() { return rng_.chance(0.6) ? "\t" : "        "; }
  std::string sep() { return rng_.chance(0.6) ? "\t" : " "; }
  // Changes only ASCII capitals, so digits, signs and punctuation stay as they are.
  std::string cased(std::string s, bool lower) const;
  std::string number(int value, bool word);
  std::string words(int min_len, int max_len, double equ_share);
  std::string trailing_comment();
  void comment_lines(long left);
  std::string label_name(const std::vector<std::string>& kinds);

  std::string direct();
  std::string immediate();
  std::string immediate_word();
  std::string bit();
  std::string backward_label();
  const Form& pick_form(int min_size, int max_size);
  bool code_line(double ahead);
  bool data_line(double ahead);
  void define_global(bool own_line, const std::vector<std::string>& kinds);
  void define_local(bool own_line);
  std::string label_prefix();
  void resolve_jumps();
  std::string target_for(const Jump& jump);

  // A reference, so the Shape must outlive the generator.
  const Shape& shape_;
  long lines_;
  Rng rng_;
  std::vector<std::string> lines_out_;
  std::size_t bytes_ = 0;
  // The address of the next code byte. Each code line adds its size after it is written, so a
  // label defined just before the line gets the line's own address.
  int addr_ = 0;
  int code_end_ = 0;

  // EQU names grouped by what they stand for, so that an operand picks a name of a fitting kind:
  // direct addresses, constants, expressions made from a constant, and bits.
  std::vector<std::string> equ_vars_, equ_consts_, equ_derived_, equ_bits_;
  std::vector<std::string> data_labels_;
  std::vector<CodeLabel> code_labels_;
  std::vector<std::string> table_labels_;
  // For each stem, the addresses of its definitions in rising order. The same stem is defined
  // again and again, and a jump names the nearest one before or after it.
  std::vector<int> locals_[kStems];
  std::vector<Jump> jumps_;
  // The name is recorded at the current address at once but printed later, so the next line
  // written after it is set must be a code line.
  std::string pending_label_;  // defined in front of the next code line
  int name_counter_ = 0;
  int labels_ = 0;

  long instr_lines_ = 0, data_lines_ = 0, comment_count_ = 0, blank_lines_ = 0, equ_lines_ = 0;
  long global_labels_ = 0, local_labels_ = 0;
};

std::string Generator::cased(std::string s, bool lower) const {
  if (lower)
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// A literal in one of the number forms the assembler reads, within the digit
// limits of its radix.
std::string Generator::number(int value, bool word) {
  // Bytes have five forms and words only the first three, without binary and octal. For example,
  // 10 can come out as 0Ah, 10, 0xa, 1010b or 12o.
  char buf[32];
  const int form = rng_.below(word ? 3 : 5);
  // Zero takes this form whatever was drawn, because the binary loop below would produce no digits
  // for it and leave a bare "b".
  if (form == 0 || value == 0) {  // hexadecimal with the h suffix
    std::snprintf(buf, sizeof buf, word ? "%04X" : "%02X", value);
    std::string s = buf;
    // A number must start with a digit or it would read as a name: 255 becomes 0FFh. The test
    // comes before the change to lower case, but a letter of either case sorts after '9'.
    if (s[0] > '9') s = "0" + s;
    if (rng_.chance(0.3)) s = cased(s, true);
    return s + (rng_.chance(0.8) ? "h" : "H");
  }
  if (form == 1) return std::to_string(value);
  if (form == 2) {
    std::snprintf(buf, sizeof buf, "0x%x", value);
    return buf;
  }
  if (form == 3) {
    std::string s;
    // Puts each bit in front of the ones already there, lowest bit first, so 6 builds "0", "10",
    // "110". There are no leading zeros.
    for (int v = value; v > 0; v >>= 1) s.insert(s.begin(), static_cast<char>('0' + (v & 1)));
    return s + "b";
  }
  std::snprintf(buf, sizeof buf, "%oo", value);
  return buf;
}

// Words of the vocabulary up to a length, some of them EQU names (replaced
// by their texts when the line is read).
std::string Generator::words(int min_len, int max_len, double equ_share) {
  // The drawn length is a lower bound for the result: whole words are added until it is reached,
  // so the text can run past it by most of a word. Callers set their maximum with that in mind.
  const int len = rng_.between(min_len, max_len);
  std::string s;
  while (static_cast<int>(s.size()) < len) {
    if (!s.empty()) s += ' ';
    // A share of 0 skips both the draw and the name lists, so such a call works before any EQU
    // name exists. Above 0, the three lists picked from must have entries.
    if (equ_share > 0 && rng_.chance(equ_share)) {
      const int k = rng_.below(3);
      s += k == 0 ? rng_.pick(equ_vars_) : k == 1 ? rng_.pick(equ_consts_) : rng_.pick(equ_bits_);
    } else {
      s += rng_.pick(kWords);
    }
  }
  return s;
}

// Out of ten comments about seven start with a semicolon, two with slashes, and one is in braces.
// The separator comes first, so the result can be put straight after an operand.
std::string Generator::trailing_comment() {
  const int kind = rng_.below(10);
  std::string text = words(6, 28, 0.15);
  if (kind < 7) return sep() + "; " + text;
  if (kind < 9) return sep() + "// " + text;
  return sep() + "{" + text + "}";
}

// One comment line, or a block comment of several when there is room.
void Generator::comment_lines(long left) {
  // Decided once for the whole comment: either about a quarter of its words are EQU names, or none
  // are. This way the shape's share counts comments that name them, not single words.
  const bool names = rng_.chance(shape_.equ_in_comment);
  const double share = names ? 0.25 : 0.0;
  const int kind = rng_.below(20);
  const int lo = shape_.comment_min, hi = shape_.comment_max;
  if (kind < 12) {
    add("; " + words(lo, hi, share));
  } else if (kind < 14) {
    add(indent() + "; " + words(lo, hi, share));
  } else if (kind < 17) {
    add("// " + words(lo, hi, share));
  } else if (kind < 19 || left < 4) {
    // With fewer than four lines left, the draw for a block also ends here. A caller passing 1
    // therefore gets exactly one line.
    add("{ " + words(lo, hi, share) + " }");
  } else {
    // A block has n lines, from 3 to 8 but never more than are left: one that opens it, n - 2 in
    // the middle and one that closes it. The count gets n - 1 here and the last one after the
    // branches.
    const int n = rng_.between(3, std::min<long>(8, left));
    add("{ " + words(lo, hi, share));
    for (int k = 0; k < n - 2; ++k) add("  " + words(lo, hi, share));
    add("  " + words(lo / 2, hi / 2, share) + " }");
    comment_count_ += n - 1;
  }
  ++comment_count_;
}

// The running number makes each name different whichever word is picked, as in init_0001 and
// init_0002. Data, table and code labels share the counter.
std::string Generator::label_name(const std::vector<std::string>& kinds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "_%04d", ++name_counter_);
  return rng_.pick(kinds) + buf;
}

// About 45 % EQU names, 20 % special function registers, 20 % plain addresses from 20h to 7Fh and
// 15 % data labels. The name lists are filled by the header, which must come first.
std::string Generator::direct() {
  const int k = rng_.below(20);
  if (k < 9) return rng_.pick(equ_vars_);
  if (k < 13) return cased(rng_.pick(kSfrs), rng_.chance(0.3));
  if (k < 17) return number(rng_.between(0x20, 0x7F), false);
  return rng_.pick(data_labels_);
}

// Picks among the last 64 code labels, so the reference stays fairly near. With fewer labels the
// index is held at 0: with 10 labels, draws from 9 to 63 all give the first one. Before the first
// label it gives a plain number.
std::string Generator::backward_label() {
  if (code_labels_.empty()) return number(rng_.between(0, 0xFFFF), true);
  const int n = static_cast<int>(code_labels_.size());
  return code_labels_[std::max(0, n - 1 - rng_.below(64))].name;
}

std::string Generator::immediate() {
  const int k = rng_.below(20);
  if (k < 8) return "#" + rng_.pick(equ_consts_);
  if (k < 10) return "#" + rng_.pick(equ_derived_);
  if (k < 15) return "#" + number(rng_.between(0, 255), false);
  if (k < 16)
    return std::string("#'") + static_cast<char>(rng_.chance(0.5) ? 'a' + rng_.below(26) : '0' + rng_.below(10)) + "'";
  // HB and LB take the high or low byte of a label's address, since a whole address does not fit
  // an immediate byte. Without a label, this draw falls through to the sum below.
  if (k < 17 && !code_labels_.empty()) return (rng_.chance(0.5) ? "#HB " : "#LB ") + backward_label();
  if (k < 18) return "#" + rng_.pick(equ_consts_) + "+" + std::to_string(rng_.between(1, 9));
  return "#(" + rng_.pick(equ_consts_) + "*" + std::to_string(rng_.between(2, 4)) + ")";
}

std::string Generator::immediate_word() {
  const int k = rng_.below(10);
  // Favours the last eight tables, much as firmware loads DPTR with a table near the code. While
  // there is no table, these draws fall through and give a number, so numbers then make up 80 %.
  if (k < 6 && !table_labels_.empty())
    return "#" + table_labels_[table_labels_.size() - 1 - rng_.below(std::min<int>(8, table_labels_.size()))];
  if (k < 8) return "#" + number(rng_.between(0, 0xFFFF), true);
  return "#" + backward_label();
}

std::string Generator::bit() {
  const int k = rng_.below(20);
  if (k < 6) return rng_.pick(equ_bits_);
  if (k < 12) return cased(rng_.pick(kBitNames), rng_.chance(0.3));
  if (k < 17) return cased(rng_.pick(kBitSfrs), rng_.chance(0.3)) + "." + std::to_string(rng_.below(8));
  // 20h to 2Fh are the bytes of internal RAM that the 8051 can address bit by bit.
  return number(rng_.between(0x20, 0x2F), false) + "." + std::to_string(rng_.below(8));
}

// Draws from the whole table by weight and draws again when the size does not fit, so the forms
// that fit keep their weights relative to each other. It ends only if some form has a size in the
// range. The table has forms of 1, 2 and 3 bytes, so any range touching those works.
const Form& Generator::pick_form(int min_size, int max_size) {
  static double total = [] {
    double t = 0;
    for (const Form& f : kForms) t += f.weight;
    return t;
  }();
  for (;;) {
    double x = static_cast<double>(rng_.next() >> 11) * 0x1.0p-53 * total;
    for (const Form& f : kForms) {
      // Walks along the weights laid end to end: with weights 0.6 and 2.5, a draw of 1.0 passes
      // the first (0.4 left) and lands in the second. If rounding leaves nothing hit, the outer
      // loop draws again.
      x -= f.weight;
      if (x < 0) {
        if (f.size >= min_size && f.size <= max_size) return f;
        break;
      }
    }
  }
}

// Uses up the waiting label, so it is printed once. Call it once for each code line, at the start
// of the text.
std::string Generator::label_prefix() {
  if (pending_label_.empty()) return indent();
  std::string s = pending_label_ + ":" + (rng_.chance(0.7) ? "\t" : " ");
  pending_label_.clear();
  return s;
}

// An instruction line, its size steered so that the code ends where the
// shape says; false when no byte is left.
bool Generator::code_line(double ahead) {
  const int room = code_end_ - addr_;
  if (room < 1) return false;
  int lo = 1, hi = 3;
  // More than 3 bytes ahead of the schedule allows only one-byte forms; more than 3 behind asks
  // for two or three bytes. In between, the weights alone decide.
  if (ahead > 3) hi = 1;
  if (ahead < -3) lo = 2;
  hi = std::min(hi, room);
  // Keeps the range valid near the end: behind schedule with one byte of room, lo is 2 and hi
  // becomes 1, so lo must drop to 1 as well, or no form would fit and the draw would not end.
  lo = std::min(lo, hi);
  const Form& form = pick_form(lo, hi);
  const bool lower = rng_.chance(0.3);
  std::string text = label_prefix() + cased(form.mnemonic, lower);
  if (*form.operands) text += sep();
  for (const char* p = form.operands; *p; ++p) {
    if (*p != '%') {
      // The case chosen for the mnemonic also covers the registers and fixed letters of the form.
      // Names and numbers set their own.
      text += lower ? static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p) : *p;
      continue;
    }
    switch (*++p) {
      case 'n':
        text += cased("R" + std::to_string(rng_.below(8)), lower);
        break;
      case 'i':
        text += cased(rng_.chance(0.5) ? "@R0" : "@R1", lower);
        break;
      case 'd':
        text += direct();
        break;
      case 'k':
        text += immediate();
        break;
      case 'w':
        text += immediate_word();
        break;
      case 'b':
        text += bit();
        break;
      case 't':
        text += kHole;
        // Must run before the line is added: the present number of lines is then the index this
        // line will get. The address is still that of this instruction.
        jumps_.push_back({lines_out_.size(), addr_, form.size, form.target});
        break;
    }
  }
  if (rng_.chance(0.3)) text += trailing_comment();
  add(std::move(text));
  addr_ += form.size;
  ++instr_lines_;
  return true;
}

// A DB or DW line of a size steered like an instruction's.
bool Generator::data_line(double ahead) {
  const int room = code_end_ - addr_;
  if (room < 1) return false;
  // The number of bytes the line will define: 1 or 2 when ahead of schedule, 6 to 16 when behind,
  // otherwise 2 to 10, and never more than fits. Each branch below must write exactly this many,
  // because the address moves on by it.
  int want = ahead > 3 ? rng_.between(1, 2) : ahead < -3 ? rng_.between(6, 16) : rng_.between(2, 10);
  want = std::min(want, room);
  std::string text = label_prefix();
  const int kind = rng_.below(10);
  // Two bytes for each item, so only even sizes qualify: 6 bytes give three words. An odd size
  // drawn for words goes on to the next test instead.
  if (want >= 2 && want % 2 == 0 && kind < 3) {  // words
    text += rng_.chance(0.7) ? "DW" : "dw";
    text += sep();
    for (int k = 0; k < want / 2; ++k) {
      if (k) text += ",";
      const int item = rng_.below(4);
      if (item == 0 && !table_labels_.empty())
        text += rng_.pick(table_labels_);
      else if (item == 1)
        text += backward_label();
      else
        text += number(rng_.between(0, 0xFFFF), true);
    }
  } else if (want >= 3 && kind < 7) {  // a string and a terminator
    text += rng_.chance(0.7) ? "DB" : "db";
    text += sep() + "'";
    // The final 0 takes one byte, so 5 bytes are four characters and the 0. Only letters, spaces
    // and the digits 0 and 1 occur, so no quote can end the string early.
    for (int k = 0; k < want - 1; ++k) {
      const int c = rng_.below(30);
      text += c < 26 ? static_cast<char>('a' + c) : c < 28 ? ' ' : static_cast<char>('0' + c - 28);
    }
    text += "',0";
  } else {  // bytes
    text += rng_.chance(0.7) ? "DB" : "db";
    text += sep();
    for (int k = 0; k < want; ++k) {
      if (k) text += ",";
      const int item = rng_.below(6);
      if (item == 0)
        text += rng_.pick(equ_consts_);
      else if (item == 1)
        text += std::string{'-', static_cast<char>('0' + rng_.between(1, 9))};
      else
        text += number(rng_.between(0, 255), false);
    }
  }
  if (rng_.chance(0.2)) text += trailing_comment();
  add(std::move(text));
  addr_ += want;
  ++data_lines_;
  return true;
}

void Generator::define_global(bool own_line, const std::vector<std::string>& kinds) {
  if (labels_ >= kLabelLimit) return;
  ++labels_;
  ++global_labels_;
  // Half of the routine labels get an inner word instead. Tables are recognised by the address of
  // the list, so callers must pass kTableWords itself; a copy would be treated as an ordinary list
  // and the label left out of the tables.
  std::string name = label_name(&kinds == &kTableWords || rng_.chance(0.5) ? kinds : kInnerWords);
  // Addresses arrive in rising order, possibly with repeats. The binary search for jump targets
  // depends on this.
  code_labels_.push_back({addr_, name});
  if (&kinds == &kTableWords) table_labels_.push_back(name);
  if (own_line)
    add(name + ":");
  else
    pending_label_ = name;
}

void Generator::define_local(bool own_line) {
  if (labels_ >= kLabelLimit) return;
  ++labels_;
  ++local_labels_;
  const int stem = rng_.below(kStems);
  // Stored even for a label that is printed later, since the address does not change before the
  // next code line.
  locals_[stem].push_back(addr_);
  std::string name = local_name(stem);
  if (own_line)
    add(name + ":");
  else
    pending_label_ = name;
}

void Generator::equ_block() {
  add("; ---- definitions");
  // Writes one definition and only then adds the name to its list, so a text can refer to earlier
  // names but not to itself. The comment on the line uses no EQU names.
  auto define = [&](std::vector<std::string>& names, const std::string& name, const std::string& text) {
    std::string line = name + (rng_.chance(0.5) ? "\t" : "  ") + (rng_.chance(0.8) ? "EQU" : "equ") + sep() + text;
    if (rng_.chance(0.3)) line += sep() + "; " + words(6, 24, 0);
    add(line);
    names.push_back(name);
    ++equ_lines_;
  };
  for (int k = 0; k < 150; ++k) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", k);
    const std::string word = kEquWords[k % kEquWords.size()];
    // Every ten steps give 4 direct addresses, 2 constants, 1 derived text and 3 bits, so 150
    // steps give 60, 30, 15 and 45. The step number ends each name and keeps names unique though
    // the words repeat after 20: step 21 gives K_COUNT_21.
    if (k % 5 == 0 || k % 5 == 2) {
      // The addresses run from 30h to 5Fh and so stay below the data labels, which start at 60h.
      define(equ_vars_, "V_" + word + suffix, number(0x30 + k % 0x30, false));
    } else if (k % 5 == 1) {
      define(equ_consts_, "K_" + word + suffix, number(rng_.between(0, 255), false));
    } else if (k % 10 == 3) {
      // A text built from an earlier constant, replaced in the definition.
      define(equ_derived_, "KX_" + word + suffix, rng_.pick(equ_consts_) + (rng_.chance(0.5) ? "+" : "<<") + "1");
    } else {
      std::string text = rng_.chance(0.5) ? number(0x20 + k % 16, false) + "." + std::to_string(k % 8)
                                          : rng_.pick(kBitSfrs) + "." + std::to_string(k % 8);
      define(equ_bits_, "F_" + word + suffix, text);
    }
    if (rng_.chance(0.1)) comment_lines(1);
  }
}

void Generator::header() {
  add("; Benchmark source written by tarnel_benchgen: the same text on every run.");
  add("; It assembles with 0 errors; every jump target is in range by construction.");
  add("");
  equ_block();
  add("");
  add(indent() + "DATA" + sep() + "60h");
  // Eight areas of at most 4 bytes take at most 32 bytes, 60h to 7Fh, the end of the lower
  // internal RAM. These labels count towards the limit but are not jump targets, as they lie in
  // data space.
  for (int k = 0; k < 8; ++k) {
    std::string name = label_name({"cnt", "buf", "ptr", "tmp"});
    add(name + ":" + sep() + "DS" + sep() + std::to_string(rng_.between(1, 4)));
    data_labels_.push_back(name);
    ++labels_;
    ++global_labels_;
  }
  add(indent() + "WIDTH" + sep() + "80");
  add(indent() + "ORG" + sep() + "0");
  // Recorded before its line is added, as for every jump. The target is a code label from the
  // body, which does not exist yet.
  jumps_.push_back({lines_out_.size(), 0, 3, Target::abs16});
  add(indent() + "LJMP" + sep() + kHole + "\t; reset");
  addr_ = 3;
  add(indent() + "ORG" + sep() + "0Bh");
  jumps_.push_back({lines_out_.size(), 0x0B, 3, Target::abs16});
  add(indent() + "LJMP" + sep() + kHole + "\t; timer 0");
  add(indent() + "ORG" + sep() + "30h");
  addr_ = kBodyStart;
}

// Writes exactly count lines, while steering the code so that it reaches its end address at about
// the last of them.
void Generator::body(long count) {
  const double span = code_end_ - kBodyStart;
  for (long i = 0; i < count;) {
    const double schedule = kBodyStart + span * static_cast<double>(i + 1) / static_cast<double>(count);
    const double ahead = addr_ - schedule;
    const long before = static_cast<long>(lines_out_.size());
    const double x = static_cast<double>(rng_.next() >> 11) * 0x1.0p-53;
    const bool room = addr_ < code_end_;  // a label at the end would wrap to 0
    bool done = false;
    if (room && x < shape_.instr) {
      if (rng_.chance(shape_.global_label))
        define_global(false, kRoutineWords);
      else if (rng_.chance(shape_.local_label))
        define_local(false);
      done = code_line(ahead);
    } else if (room && x < shape_.instr + shape_.data) {
      if (rng_.chance(shape_.table_label)) define_global(false, kTableWords);
      done = data_line(ahead);
    } else if (room && x < shape_.instr + shape_.data + shape_.label_only) {
      if (rng_.chance(0.85))
        define_global(true, kInnerWords);
      else
        define_local(true);
      // At the label limit nothing was added, so the line becomes a comment below. Without this
      // the loop could go round without moving on.
      done = static_cast<long>(lines_out_.size()) > before;
    } else if (x < shape_.instr + shape_.data + shape_.label_only + shape_.blank) {
      add("");
      ++blank_lines_;
      done = true;
    }
    if (!done) comment_lines(count - i);
    // Counts the lines really added, since a block comment adds several. Its length is held to
    // what is left, so the count is met exactly.
    i += static_cast<long>(lines_out_.size()) - before;
  }
}

// The last bytes up to the shape's end of code as DB lines, then END.
void Generator::pad_and_end(long lines_left) {
  while (addr_ < code_end_) {
    // At most 16 values a line: even if each is an eight-digit binary number with its suffix, the
    // line stays below the limit in add().
    const int n = std::min(16, code_end_ - addr_);
    std::string text = indent() + "DB" + sep();
    for (int k = 0; k < n; ++k) {
      if (k) text += ',';
      text += number(rng_.between(0, 255), false);
    }
    add(std::move(text));
    addr_ += n;
    ++data_lines_;
    --lines_left;
  }
  // Fills up with single-line comments and keeps two lines back for END and the closing comment.
  for (; lines_left > 2; --lines_left) comment_lines(1);
  add(indent() + "END");
  add("; end of source");
}

void Generator::run() {
  code_end_ = shape_.code_bytes;
  header();
  // Held back from the body for the ending: up to eight DB lines, or 128 bytes, to make up what
  // the steering missed, then END and the last comment.
  const long tail = 10;
  body(lines_ - static_cast<long>(lines_out_.size()) - tail);
  pad_and_end(lines_ - static_cast<long>(lines_out_.size()));
  // Comes last because targets may lie after the jump, so every label must have been placed.
  resolve_jumps();
}

// A label, a local reference or $ that the jump reaches from its address.
std::string Generator::target_for(const Jump& jump) {
  if (jump.target == Target::abs16) {
    return code_labels_.empty() ? "$" : rng_.pick(code_labels_).name;
  }
  // Relative offsets and 2 KB pages are counted from the address after the instruction, not from
  // its start. Both AJMP and ACALL have 2 bytes.
  const int from = jump.addr + (jump.target == Target::abs11 ? 2 : jump.size);
  auto reaches = [&](int to) {
    // The masked bits are the page number. The page test is the real rule; the distance under 600
    // matches the window searched below and keeps targets near.
    if (jump.target == Target::abs11) return (to & 0xF800) == (from & 0xF800) && std::abs(to - from) < 600;
    return to - from >= -128 && to - from <= 127;
  };
  std::vector<std::string> globals;
  // Jumps to the first label in the window rather than scanning all of them for each jump. The
  // window is wider than a relative jump reaches, so each label is still tested.
  auto it = std::lower_bound(code_labels_.begin(), code_labels_.end(), from - 600,
                             [](const CodeLabel& l, int a) { return l.addr < a; });
  for (; it != code_labels_.end() && it->addr <= from + 600; ++it)
    if (reaches(it->addr)) globals.push_back(it->name);
  std::vector<std::string> locals;
  if (jump.target == Target::rel) {
    for (int s = 0; s < kStems; ++s) {
      const std::vector<int>& defs = locals_[s];
      // Nearest definition by value: backward takes the largest at or below
      // the statement's address, forward the smallest above it.
      auto up = std::upper_bound(defs.begin(), defs.end(), jump.addr);
      const std::string stem = local_name(s);
      if (up != defs.begin() && reaches(*(up - 1))) locals.push_back(stem + (rng_.chance(0.9) ? "b" : "B"));
      if (up != defs.end() && reaches(*up)) locals.push_back(stem + (rng_.chance(0.9) ? "f" : "F"));
    }
  }
  // When both kinds are in reach, a local is taken about one time in three.
  if (!locals.empty() && (globals.empty() || rng_.chance(0.35))) return rng_.pick(locals);
  if (!globals.empty()) return rng_.pick(globals);
  // A short jump to itself is always in range. AJMP needs the next instruction instead: at 7FEh it
  // counts from 800h, so its own address is in the page before, while $+2 is in the right one by
  // definition.
  return jump.target == Target::abs11 ? "$+2" : "$";
}

void Generator::resolve_jumps() {
  for (const Jump& jump : jumps_) {
    std::string& line = lines_out_[jump.line];
    const std::string target = target_for(jump);
    // The placeholder was already counted as one byte.
    bytes_ += target.size() - 1;
    // Works once for each line, as the placeholder is then gone. A second pass would not find it,
    // and replace() would throw.
    line.replace(line.find(kHole), 1, target);
  }
}

void Generator::write(std::FILE* out) const {
  for (const std::string& line : lines_out_) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
}

// The code bytes printed are the final address, so the unused space between the vectors and the
// start of the body is included.
void Generator::report(std::FILE* out, const char* name) const {
  std::fprintf(out,
               "%s: %zu lines, %zu bytes; %ld instruction lines, %ld DB/DW lines, %ld comment lines, "
               "%ld blank lines, %ld EQU names, %ld global and %ld local label definitions, %d code bytes\n",
               name, lines_out_.size(), bytes_, instr_lines_, data_lines_, comment_count_, blank_lines_, equ_lines_,
               global_labels_, local_labels_, addr_);
}

// The program fills the code space: about two thirds instruction lines, a
// quarter comments. The stream is mostly comments naming EQU names, with a
// code line in 25 and 1.6 code bytes per code line.
Shape shape_of(std::string_view name, long lines) {
  if (name == "program") {
    // The shares add up to 0.7753, which leaves about 22 % for comments. The 0 is the code size,
    // filled in on the next line.
    Shape s{0.6724, 0.0214, 0.0785, 0.003, 0.0165, 0.0035, 0.3, 0, 0.2, 12, 52};
    // Grows with the line count until the code space is full at 47161 lines: 400 lines give 555
    // bytes. Longer sources keep 65536 bytes.
    s.code_bytes = static_cast<int>(std::min<long>(65536, 65536L * lines / 47161));
    return s;
  }
  Shape s{0.044, 0.0036, 0.10, 0.0001, 0.0155, 0.0026, 0.08, 0, 0.5, 22, 64};
  // 0.064 bytes a line, so 100000 lines give about 6400. Below 4000 lines the minimum of 256
  // applies, and from a million lines on the maximum.
  s.code_bytes = static_cast<int>(std::clamp(1.6 * 0.04 * static_cast<double>(lines), 256.0, 64000.0));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "program") != 0 && std::strcmp(argv[1], "stream") != 0)) {
    std::fprintf(stderr, "usage: tarnel_benchgen program|stream LINES FILE\n");
    return 2;
  }
  // Text that is not a number gives 0 and is turned down by the range test. The lower bound leaves
  // room for the header, which alone has over 150 lines.
  const long lines = std::atol(argv[2]);
  if (lines < 400 || lines > 2000000) {
    std::fprintf(stderr, "LINES must be from 400 to 2000000\n");
    return 2;
  }
  const Shape shape = shape_of(argv[1], lines);
  Generator gen(shape, lines);
  gen.run();
  // Binary mode keeps each newline a single byte, so the file's size matches the byte count in the
  // report.
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  gen.write(out);
  // Buffered output may reach the disk only now, so a full disk can show up here first. The report
  // is printed only after the file has closed without an error.
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  gen.report(stdout, argv[3]);
  return 0;
}
