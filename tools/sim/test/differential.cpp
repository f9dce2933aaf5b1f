// tarnel_sim_differential: random instruction streams run on the machine
// and on s51 (Debian's sdcc-ucsim) side by side, the whole state (PC,
// internal RAM, SFRs, external RAM where written, cycles) compared after
// every instruction, and the bytes sent through SBUF at each stream's end.
// A mismatch prints the instruction, the state before it and both states
// after it, and fails the run.
//   tarnel_sim_differential [--chip 8051|8052] [--seconds S] [--streams N] [--length L] [--seed X] [--keep DIR]
//                           [--coverage] [--explain]   (--coverage: the count of every opcode compared;
//                           --explain: each stream ended at an interrupt entered an instruction apart, shown)
// Stops at whichever of S seconds and N streams comes first; prints how
// many instructions were compared. Status 0: no mismatch; 1: a mismatch;
// 77: no s51 here (outside CI).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "isa/instruction_set.h"
#include "sim/disassemble.h"
#include "sim/machine.h"

namespace {

using tarnel::sim::State;
namespace fs = std::filesystem;

constexpr std::uint16_t kRegion = 0x0800;  // the stream fills code 0000h..07FFh

// The chip both run (--chip 8051|8052): s51's -t and the machine's.
bool g_8051 = false;
// --explain: each stream ended at an interrupt entered an instruction apart
// printed as a mismatch is.
bool g_explain = false;

// ---------------------------------------------------------------------------
// Where s51 0.6.4 and the data sheet part: cases kept out of the
// comparison. The generator leaves out what it can; the rest are recognised
// when they appear and end their stream there (counted, not failed).
struct Habit {
  const char* name;
  const char* what;
};
constexpr Habit kHabits[] = {
    {"bank_by_bit",
     "RS0/RS1 set or cleared as bits (SETB 0D3h...): s51 changes the register bank only at the next byte "
     "write of PSW; the data sheet at once. The generator writes PSW's bank bits as a byte only."},
    {"parity_after_psw_write",
     "a byte written to PSW: s51 keeps the written P bit until A next changes; the data sheet has P the "
     "parity of A after every instruction."},
    {"pcon_idle",
     "PCON's IDL and PD bits stop the machine; the generator writes PCON only as 00h or 80h (SMOD)."},
    {"level_interrupt_flag",
     "IT0/IT1 0 (level-activated): the machine's IE0/IE1 is the INT0/INT1 pin inverted, sampled every "
     "cycle, as the data sheet has it; s51 leaves a flag the program wrote until the pin changes."},
    {"timer_phase",
     "the cycle inside a multi-cycle instruction at which a timer started, stopped or written by that "
     "instruction counts: s51 counts the first cycle before the instruction reads and writes and the "
     "others after (MOV TL0,#data, MOV A,TL0, MOV R6,TL1, SETB TR1 agree), but not the second cycle of "
     "DJNZ TCON that starts a timer; the machine counts every instruction the same way. Differences in the timer registers alone end the stream."},
    {"serial_timing",
     "the cycle at which TI (or RI) is set after a byte is written to SBUF: in modes 1 and 3 on timer 1, "
     "s51 counts 16 timer overflows a bit whatever SMOD (a 10-bit frame at an overflow a cycle: 162 "
     "cycles with SMOD 0 and with SMOD 1), the data sheet 32 with SMOD 0 and 16 with SMOD 1 (the machine: "
     "320 and 160). Where SCON's TI and RI alone differ after the machine's frame has ended, SCON takes s51's "
     "flags and the stream goes on (counted); else the stream ends. The bytes sent are compared at the "
     "stream's end: all but the machine's last must be s51's, in order."},
    {"past_ffff",
     "JMP @A+DPTR or MOVC A,@A+DPTR whose sum passes FFFFh: s51 goes on at (or reads) 10000h and up, "
     "outside the 64 KB code space; the data sheet's PC and address are 16 bits and wrap to 0000h."},
    {"hold_after_ie_ip_reti",
     "an interrupt due when RETI or a write to IE or IP ends: the data sheet runs one more instruction "
     "before entering it, s51 enters it at once. Where the machine enters the same level within three "
     "instructions, s51's state is taken over and the stream goes on (see flag_of_the_last_cycle); where "
     "that next instruction disables it again (stream 100003 of seed 100000: MOV IP,#2Ch makes a pending "
     "TF1 high-level, MOV IE,#81h follows; s51 enters at 001Bh, the machine never), the stream ends."},
    {"edge_made_by_the_program",
     "a falling edge that the program itself makes on INT0 or INT1 (CLR P3.2): s51 enters the interrupt "
     "right after that instruction; by the data sheet the pin changes at the end of that instruction, is "
     "sampled (and the flag latched) at S5P2 of the next cycle and polled in the cycle after, so the "
     "machine runs one or two more instructions first. Taken over as flag_of_the_last_cycle is. On a "
     "level-activated input (IT0 0) CLR P3.2; SETB P3.2 is a pulse of one cycle: the machine latches IE0 "
     "in SETB's cycle and clears it in the next, which is not the last of a two-cycle instruction, so the "
     "request is gone before it is polled, as the data sheet has a level request held until the call "
     "(stream 100121 of seed 100000); s51 enters at 0003h. The stream ends."},
    {"interrupt_call_cycles",
     "the hardware's call to an interrupt vector: the data sheet's LCALL takes two machine cycles, s51 "
     "counts one (NOP, the call and INC A at the vector: 36 clocks, 3 cycles, where the data sheet has "
     "4). The comparison takes one cycle off the machine's count for every call, and where the timers "
     "alone differ after a call they take s51's counts and the stream goes on (counted here, not ended)."},
    {"interrupt_on_the_vector",
     "s51 steps the instruction after which an interrupt is entered, the call and the routine's first "
     "instruction as one; the comparison groups the machine's steps the same way. A difference in a "
     "group with a call or in the three after it, or with interrupts on and s51 calling a vector within "
     "four steps (a step longer than its instruction that ends at 0004h..002Eh: s51 entered the "
     "interrupt an instruction earlier or later than the machine), ends the stream. The stream's own "
     "code at 0000h..002Eh is no call."},
    {"flag_of_the_last_cycle",
     "an interrupt flag set in an instruction's last machine cycle (a timer's overflow, TI or RI, an edge "
     "on INT0 or INT1): the data sheet latches the flags at S5P2 of every cycle and polls them in the next, "
     "so the call comes after the instruction that follows (the machine); s51 polls them at once and "
     "enters after the instruction itself. Timer 2's flags, which the data sheet polls in the cycle that "
     "sets them, agree. The comparison takes over s51's state at its call, with the level the machine "
     "enters a step or two later in service, and goes on (counted, not ended); so it does for "
     "hold_after_ie_ip_reti and edge_made_by_the_program."},
    {"mode_0_not_sent",
     "serial mode 0 (the shift register): s51 0.6.4 neither shifts out a byte written to SBUF nor sets TI "
     "(stream 100129 of seed 100000 wrote SBUF 33 times in mode 0: s51's SCON stayed 00h and its serial "
     "output held nothing); the data sheet sends the 8 bits at one a machine cycle and sets TI after the "
     "eighth (the machine). The difference in TI ends the stream; mode 0's bytes are not compared."},
    {"upper_ram_8051",
     "--chip 8051, internal RAM past 7Fh through @R0, @R1 or the stack: the 8051 has none; the machine "
     "reads FFh and drops writes, s51 -t 8051 drops writes too but reads the byte its memory held "
     "(MOV R0,#90h; MOV @R0,#3Ch; MOV A,@R0 leaves A 77h there, the random fill of its memory). Neither "
     "shows in the dump of 00h..7Fh; the first difference after such an access ends the stream."},
};

// ---------------------------------------------------------------------------
// The generator.

// The SFRs the streams write and read as bytes (PCON only as the generator
// chooses, see pcon_idle).
constexpr std::uint8_t kSfrs[] = {0x80, 0x81, 0x82, 0x83, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x90, 0x98, 0x99,
                                  0xA0, 0xA8, 0xB0, 0xB8, 0xC8, 0xCA, 0xCB, 0xCC, 0xCD, 0xD0, 0xE0, 0xF0};
// The SFRs with bit addresses.
constexpr std::uint8_t kBitSfrs[] = {0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0xC8, 0xD0, 0xE0, 0xF0};
constexpr std::uint8_t kEdges[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x81, 0xF0, 0xFE, 0xFF, 0x99, 0x09, 0x0A, 0x60};

struct Generator {
  std::mt19937_64 random;
  int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::uint8_t data() { return chance(50) ? kEdges[pick(std::size(kEdges))] : static_cast<std::uint8_t>(pick(256)); }
  std::uint8_t direct() {
    if (chance(45)) return static_cast<std::uint8_t>(pick(0x80));
    return kSfrs[pick(std::size(kSfrs))];
  }
  std::uint8_t bit(bool written) {
    for (;;) {
      const std::uint8_t b =
          chance(45) ? static_cast<std::uint8_t>(pick(0x80)) : static_cast<std::uint8_t>(kBitSfrs[pick(std::size(kBitSfrs))] | pick(8));
      if (written && (b == 0xD3 || b == 0xD4)) continue;  // bank_by_bit
      return b;
    }
  }
  std::uint8_t rel() { return chance(80) ? static_cast<std::uint8_t>(pick(8)) : static_cast<std::uint8_t>(0xF0 + pick(14)); }

  /// One instruction at `at`, bytes appended to `out`.
  void instruction(std::uint16_t at, std::vector<std::uint8_t>& out) {
    // Now and then a chosen sequence: PCON's SMOD; timer 0 or 1 in mode 2
    // overflowing every few cycles with its interrupt enabled at either
    // level; an edge on INT0 or INT1 with its interrupt enabled; RETI.
    if (chance(3)) {
      const std::uint8_t pcon = chance(50) ? 0x80 : 0x00;
      out.insert(out.end(), {0x75, 0x87, pcon});
      return;
    }
    if (chance(2)) {
      const bool one = chance(50);
      const auto reload = static_cast<std::uint8_t>(0xF0 + pick(12));
      const auto ip = static_cast<std::uint8_t>(pick(64));
      out.insert(out.end(), {0x75, 0x89, static_cast<std::uint8_t>(one ? 0x22 : 0x22), 0x75,
                             static_cast<std::uint8_t>(one ? 0x8D : 0x8C), reload, 0x75, 0xB8, ip, 0x75, 0xA8,
                             static_cast<std::uint8_t>(one ? 0x88 : 0x82), 0xD2, static_cast<std::uint8_t>(one ? 0x8E : 0x8C)});
      return;
    }
    if (chance(1)) {
      const bool one = chance(50);
      const auto ip = static_cast<std::uint8_t>(pick(64));
      // SETB ITn; MOV IP,#ip; MOV IE,#(EA + EXn); CLR P3.2 or P3.3; SETB it again
      const auto pin = static_cast<std::uint8_t>(one ? 0xB3 : 0xB2);
      out.insert(out.end(), {0xD2, static_cast<std::uint8_t>(one ? 0x8A : 0x88), 0x75, 0xB8, ip, 0x75, 0xA8,
                             static_cast<std::uint8_t>(one ? 0x84 : 0x81), 0xC2, pin, 0xD2, pin});
      return;
    }
    if (chance(1)) {
      // The serial port in mode 1 or 3 on timer 1 at its fastest (TH1 FFh,
      // SMOD), a byte written to SBUF: MOV TMOD,#20h; MOV TH1,#0FFh;
      // SETB TR1; MOV PCON,#80h; MOV SCON,#scon; MOV SBUF,#data
      const auto scon = static_cast<std::uint8_t>(chance(50) ? 0x50 : 0xD0);
      out.insert(out.end(), {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFF, 0xD2, 0x8E, 0x75, 0x87, 0x80, 0x75, 0x98, scon,
                             0x75, 0x99, data()});
      return;
    }
    if (chance(2)) {
      out.push_back(0x32);  // RETI
      return;
    }
    std::uint8_t op;
    do op = static_cast<std::uint8_t>(pick(256));
    while (op == 0xA5);
    const tarnel::isa::Instruction in = *tarnel::isa::by_opcode(op);
    out.push_back(op);
    std::string_view forms = in.operands;
    const bool writes_bit = op == 0x92 || op == 0xB2 || op == 0xC2 || op == 0xD2 || op == 0x10;
    while (!forms.empty()) {
      const std::size_t comma = forms.find(',');
      const std::string_view form = forms.substr(0, comma);
      forms = comma == std::string_view::npos ? std::string_view{} : forms.substr(comma + 1);
      if (form == "direct") {
        out.push_back(direct());
      } else if (form == "bit" || form == "/bit") {
        out.push_back(bit(writes_bit));
      } else if (form == "#data") {
        out.push_back(data());
      } else if (form == "#data16") {
        out.push_back(data());
        out.push_back(data());
      } else if (form == "addr16") {
        const auto target = static_cast<std::uint16_t>(pick(kRegion));
        out.push_back(static_cast<std::uint8_t>(target >> 8));
        out.push_back(static_cast<std::uint8_t>(target));
      } else if (form == "addr11" || form == "rel") {
        out.push_back(form == "rel" ? rel() : static_cast<std::uint8_t>(pick(256)));
      }
    }
    (void)at;
  }

  std::vector<std::uint8_t> stream() {
    std::vector<std::uint8_t> code;
    while (code.size() < kRegion - 3) instruction(static_cast<std::uint16_t>(code.size()), code);
    code.resize(kRegion, 0x00);
    return code;
  }
};

// ---------------------------------------------------------------------------
// s51's side.

struct Observed {
  std::uint32_t pc = 0;  // s51 may go past FFFFh (past_ffff)
  std::uint64_t ticks = 0;
  std::vector<std::uint8_t> iram, sfr;
  std::map<std::uint16_t, std::uint8_t> xram;
};

std::string intel_hex(const std::vector<std::uint8_t>& code) {
  std::string out;
  char line[80];
  for (std::size_t at = 0; at < code.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, code.size() - at);
    unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
    int k = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
    for (std::size_t i = 0; i < n; ++i) {
      k += std::snprintf(line + k, sizeof line - k, "%02X", code[at + i]);
      sum += code[at + i];
    }
    std::snprintf(line + k, sizeof line - k, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += line;
  }
  return out + ":00000001FF\n";
}

bool hex_at(const std::string& line, std::size_t at, std::size_t digits) {
  if (line.size() < at + digits) return false;
  for (std::size_t i = at; i < at + digits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  return true;
}

std::vector<Observed> parse_s51(std::istream& in) {
  std::vector<Observed> steps;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Stop at 0x", 0) == 0) {
      Observed o;
      o.pc = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 10, nullptr, 16));
      const std::size_t stepped = line.find("stepped ");
      if (stepped != std::string::npos) o.ticks = std::strtoull(line.c_str() + stepped + 8, nullptr, 10);
      steps.push_back(std::move(o));
      continue;
    }
    // A step that s51 stops with a message (a stack overflow, say) gives its
    // time on a line of its own.
    if (!steps.empty() && steps.back().ticks == 0 && line.rfind("Simulated ", 0) == 0) {
      steps.back().ticks = std::strtoull(line.c_str() + 10, nullptr, 10);
      continue;
    }
    if (steps.empty() || line.rfind("0x", 0) != 0) continue;
    Observed& o = steps.back();
    if (hex_at(line, 2, 2) && line.size() > 4 && line[4] == ' ' && hex_at(line, 5, 2)) {
      for (int i = 0; i < 8; ++i) {
        const std::size_t at = 5 + 3 * static_cast<std::size_t>(i);
        if (!hex_at(line, at, 2)) break;
        const auto byte = static_cast<std::uint8_t>(std::strtoul(line.substr(at, 2).c_str(), nullptr, 16));
        (o.iram.size() < (g_8051 ? 128u : 256u) ? o.iram : o.sfr).push_back(byte);
      }
    } else if (hex_at(line, 2, 4) && line.size() > 8 && line[6] == ' ' && hex_at(line, 7, 2)) {
      const auto address = static_cast<std::uint16_t>(std::strtoul(line.substr(2, 4).c_str(), nullptr, 16));
      o.xram[address] = static_cast<std::uint8_t>(std::strtoul(line.substr(7, 2).c_str(), nullptr, 16));
    }
  }
  // The 8051's upper 128 bytes are not there: kept at 0, as the machine's.
  if (g_8051)
    for (Observed& o : steps)
      if (o.iram.size() == 128) o.iram.resize(256, 0);
  return steps;
}

// ---------------------------------------------------------------------------
// The comparison.

std::string state_text(const State& s) {
  std::string out;
  char text[64];
  std::snprintf(text, sizeof text, "  PC %04X  cycles %llu\n  iram", s.pc, static_cast<unsigned long long>(s.cycles));
  out += text;
  for (int i = 0; i < 256; ++i) {
    if (i % 32 == 0) out += i ? "\n      " : " ";
    std::snprintf(text, sizeof text, "%02x", s.iram[i]);
    out += text;
  }
  out += "\n  sfr ";
  for (int i = 0; i < 128; ++i) {
    if (i && i % 32 == 0) out += "\n      ";
    std::snprintf(text, sizeof text, "%02x", s.sfr[i]);
    out += text;
  }
  return out + "\n";
}

std::string observed_text(const Observed& o) {
  State s;
  s.pc = static_cast<std::uint16_t>(o.pc);
  s.cycles = o.ticks / 12;
  std::copy(o.iram.begin(), o.iram.end(), s.iram.begin());
  std::copy(o.sfr.begin(), o.sfr.end(), s.sfr.begin());
  return state_text(s);
}

/// The differences (up to eight), "" when none. PSW's P bit is compared
/// by the machine's own rule only (parity_after_psw_write).
std::string difference(const State& s, const Observed& o, std::uint64_t cycles) {
  char text[96];
  if (o.iram.size() != 256 || o.sfr.size() != 128) return "s51's dump is incomplete";
  std::string out;
  int count = 0;
  const auto add = [&] {
    if (count++ < 8) out += (out.empty() ? "" : "; ") + std::string(text);
  };
  if (s.pc != o.pc) {
    std::snprintf(text, sizeof text, "PC %04X, s51 %04X", s.pc, static_cast<unsigned>(o.pc));
    add();
  }
  if (cycles * 12 != o.ticks) {
    std::snprintf(text, sizeof text, "%llu cycles, s51 %llu ticks", static_cast<unsigned long long>(cycles),
                  static_cast<unsigned long long>(o.ticks));
    add();
  }
  for (int i = 0; i < 256; ++i)
    if (s.iram[i] != o.iram[i]) {
      std::snprintf(text, sizeof text, "iram %02X: %02x, s51 %02x", i, s.iram[i], o.iram[i]);
      add();
    }
  for (int i = 0; i < 128; ++i) {
    std::uint8_t mine = s.sfr[i], theirs = o.sfr[i];
    if (i + 0x80 == 0xD0) mine &= 0xFE, theirs &= 0xFE;
    if (mine != theirs) {
      std::snprintf(text, sizeof text, "sfr %02X: %02x, s51 %02x", i + 0x80, s.sfr[i], o.sfr[i]);
      add();
    }
  }
  for (const auto& [address, byte] : o.xram)
    if (s.xram[address] != byte) {
      std::snprintf(text, sizeof text, "xram %04X: %02x, s51 %02x", address, s.xram[address], byte);
      add();
    }
  return out;
}

bool is_timer_count(int address) { return (address >= 0x8A && address <= 0x8D) || address == 0xCC || address == 0xCD; }

/// Only the timers' counts and overflow flags differ (PC and internal RAM agree).
bool timers_only(const State& mine, const Observed& theirs) {
  bool any = false;
  for (int i = 0; i < 128; ++i) {
    std::uint8_t diff = mine.sfr[i] ^ theirs.sfr[i];
    if (i == 0x50) diff &= 0xFE;
    if (!diff) continue;
    any = true;
    const int address = i + 0x80;
    const bool flags = (address == 0x88 && !(diff & 0x5F)) || (address == 0xC8 && !(diff & 0x7F));
    if (!is_timer_count(address) && !flags) return false;
  }
  return any && mine.pc == theirs.pc && std::equal(mine.iram.begin(), mine.iram.end(), theirs.iram.begin());
}

/// Only SCON's TI and RI differ (PC and internal RAM agree).
bool serial_flags_only(const State& mine, const Observed& theirs) {
  bool serial_only = mine.pc == theirs.pc, any = false;
  for (int i = 0; i < 128 && serial_only; ++i) {
    std::uint8_t diff = mine.sfr[i] ^ theirs.sfr[i];
    if (i == 0x50) diff &= 0xFE;
    if (!diff) continue;
    any = true;
    serial_only = i + 0x80 == 0x98 && !(diff & 0xFC);
  }
  return any && serial_only && std::equal(mine.iram.begin(), mine.iram.end(), theirs.iram.begin());
}

/// The habit a mismatch is, or null.
const Habit* habit_of(const State& before, std::uint8_t op, const State& mine,
                      const Observed& theirs) {
  if (theirs.pc > 0xFFFF) return &kHabits[6];
  // After RETI or a write to IE or IP that left both with the same IE and
  // IP, s51 may have entered (and even left) an interrupt the machine holds.
  if (mine.hold && theirs.sfr[0x28] == mine.sfr[0x28] && theirs.sfr[0x38] == mine.sfr[0x38]) return &kHabits[7];
  {
    const std::uint8_t size = static_cast<std::uint8_t>(tarnel::sim::instruction_size(op));
    bool p3 = false;
    for (int i = 1; i < size; ++i) {
      const std::uint8_t b = before.code[static_cast<std::uint16_t>(before.pc + i)];
      p3 = p3 || b == 0xB0 || b == 0xB2 || b == 0xB3;
    }
    if (p3) return &kHabits[8];
  }
  {
    const unsigned sum = before.sfr[0x60] + (before.sfr[0x03] << 8 | before.sfr[0x02]);
    if ((op == 0x73 || op == 0x93) && sum > 0xFFFF) return &kHabits[6];
    if (op == 0x83 && before.sfr[0x60] + before.pc + 1u > 0xFFFF) return &kHabits[6];
  }
  // A byte write of PSW that left s51's P stale shows as a difference only
  // later, when P is read or pushed; the stream ends at the first
  // difference after such a write with s51's P not the parity of its A.
  if (theirs.sfr.size() != 128) return nullptr;
  {
    // TCON's level-activated flags differ, nothing else in TCON.
    const std::uint8_t tcon = mine.sfr[0x08], other = theirs.sfr[0x08];
    std::uint8_t level = 0;
    if (!(tcon & 0x01)) level |= 0x02;
    if (!(tcon & 0x04)) level |= 0x08;
    if (tcon != other && ((tcon ^ other) & ~level) == 0) return &kHabits[3];
  }
  if (timers_only(mine, theirs)) return &kHabits[4];
  if (serial_flags_only(mine, theirs)) {
    // The mode of the frame in progress: SCON's before an instruction that
    // rewrote it while a frame was being sent.
    const std::uint8_t scon = before.serial.tx_left ? before.sfr[0x18] : mine.sfr[0x18];
    return (scon & 0xC0) ? &kHabits[5] : &kHabits[12];
  }
  {
    const std::uint8_t a = theirs.sfr[0x60];
    const bool parity = __builtin_parity(a);
    if (bool(theirs.sfr[0x50] & 1) != parity) return &kHabits[1];
  }
  return nullptr;
}

/// When s51 entered an interrupt after the instruction `op` (at
/// `before`) and the machine enters the same level within its next three
/// instructions, none of them RETI: `mine` takes s51's state with that
/// level in service, and the case it is comes back; else null.
const Habit* entered_early(const State& before, std::uint8_t op, State& mine, const Observed& theirs) {
  if (theirs.iram.size() != 256 || theirs.sfr.size() != 128 || theirs.pc > 0xFFFF) return nullptr;
  auto ahead = std::make_unique<State>(mine);
  bool found = false;
  for (int k = 0; k < 3 && !found; ++k) {
    const std::uint8_t next = ahead->code[ahead->pc];
    if (next == 0x32) return nullptr;
    const tarnel::sim::StepResult result = tarnel::sim::step(*ahead);
    if (result.event != tarnel::sim::Event::ok) return nullptr;
    found = result.cycles > tarnel::sim::cycle_table()[next];
  }
  if (!found) return nullptr;
  const Habit* habit = &kHabits[11];  // flag_of_the_last_cycle
  if (mine.hold) habit = &kHabits[7];
  const std::uint8_t size = static_cast<std::uint8_t>(tarnel::sim::instruction_size(op));
  for (int i = 1; i < size; ++i) {
    const std::uint8_t b = before.code[static_cast<std::uint16_t>(before.pc + i)];
    if (b == 0xB0 || b == 0xB2 || b == 0xB3) habit = &kHabits[8];
  }
  mine.pc = static_cast<std::uint16_t>(theirs.pc);
  std::copy(theirs.iram.begin(), theirs.iram.end(), mine.iram.begin());
  std::copy(theirs.sfr.begin(), theirs.sfr.end(), mine.sfr.begin());
  std::uint8_t& psw = mine.sfr[0x50];
  psw = static_cast<std::uint8_t>((psw & 0xFE) | __builtin_parity(mine.sfr[0x60]));
  // s51's step ran the routine's first instruction too: a RETI there has
  // left the level again.
  if (ahead->code[ahead->pc] != 0x32) mine.in_service = ahead->in_service;
  mine.hold = false;
  // The edge s51 took is not seen again.
  mine.sampled_p1 = static_cast<std::uint8_t>(mine.sfr[0x10] & mine.pins[1]);
  mine.sampled_p3 = static_cast<std::uint8_t>(mine.sfr[0x30] & mine.pins[3]);
  return habit;
}

/// Whether `op` at the state may reach internal RAM past 7Fh: @R0 or @R1
/// holding 80h or more, or the stack near or past 7Fh.
bool reaches_upper_ram(const State& s, std::uint8_t op) {
  const std::uint8_t sp = s.sfr[0x01];
  if (sp >= 0x7D) return true;
  if ((op & 0x0E) != 0x06) return false;
  return s.iram[(s.sfr[0x50] & 0x18) + (op & 1)] >= 0x80;
}

struct Totals {
  std::uint64_t compared = 0, streams = 0, entries = 0, sent = 0;
  std::array<std::uint64_t, 256> opcodes{};  // instructions compared, by opcode
  std::map<std::string, std::uint64_t> habits;
};

/// Runs one stream; false on a mismatch.
bool run_stream(std::uint64_t seed, int length, const fs::path& work, Totals& totals) {
  Generator generator{std::mt19937_64(seed)};
  const std::vector<std::uint8_t> code = generator.stream();

  // The machine first: its steps in groups, one group to each step of s51
  // (an instruction after which the machine enters an interrupt goes with
  // the routine's first instruction, as s51 steps them), and the external
  // RAM each group wrote.
  auto mine = std::make_unique<State>();
  mine->code.fill(0xFF);
  if (g_8051) mine->chip = tarnel::sim::Chip::i8051;
  std::copy(code.begin(), code.end(), mine->code.begin());
  tarnel::sim::reset(*mine);
  const auto start = std::make_unique<State>(*mine);
  struct Group {
    int steps = 0;
    std::vector<std::uint16_t> written;
  };
  std::vector<Group> groups;
  Group group;
  for (int i = 0; i < length; ++i) {
    if (tarnel::sim::jumps_to_itself(*mine, mine->pc) || mine->code[mine->pc] == 0xA5) break;
    const std::uint8_t op = mine->code[mine->pc];
    std::uint16_t address = 0;
    const bool movx_write = op == 0xF0 || op == 0xF2 || op == 0xF3;
    if (op == 0xF0) address = static_cast<std::uint16_t>(mine->sfr[0x03] << 8 | mine->sfr[0x02]);
    if (op == 0xF2 || op == 0xF3)
      address = static_cast<std::uint16_t>(mine->sfr[0x20] << 8 | mine->iram[(mine->sfr[0x50] & 0x18) + (op & 1)]);
    const tarnel::sim::StepResult result = tarnel::sim::step(*mine);
    if (movx_write) group.written.push_back(address);
    ++group.steps;
    if (result.cycles > tarnel::sim::cycle_table()[op]) continue;  // entered an interrupt
    groups.push_back(std::move(group));
    group = Group{};
  }
  if (groups.empty()) return true;
  const int steps = static_cast<int>(groups.size());

  const fs::path hex = work / "stream.hex", commands = work / "commands.txt", output = work / "s51.txt",
                 sent = work / "s51_sent.bin";
  fs::remove(sent);
  std::ofstream(hex) << intel_hex(code);
  {
    std::ofstream c(commands);
    c << "file \"" << hex.string() << "\"\nfill iram 0 " << (g_8051 ? "0x7f" : "0xff") << " 0\nfill xram 0 0xffff 0\n";
    for (int i = 0; i < steps; ++i) {
      c << (g_8051 ? "step\ndi 0 0x7f\nds 0x80 0xff\n" : "step\ndi 0 0xff\nds 0x80 0xff\n");
      for (std::uint16_t address : groups[static_cast<std::size_t>(i)].written)
        c << "dx " << address << " " << address << "\n";
    }
    c << "quit\n";
  }
  // Commands from a file (-C), the program loaded by the first of them: s51
  // drops lines of a long script on its standard input, and loads a file
  // named on its command line only after the -C commands.
  const std::string command = std::string("timeout 60 s51 -t ") + (g_8051 ? "8051" : "8052") + " -b -S out='" + sent.string() + "' -C '" + commands.string() + "' </dev/null >'" +
                              output.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "s51 failed on stream %llu\n", static_cast<unsigned long long>(seed));
    return false;
  }
  std::ifstream in(output);
  const std::vector<Observed> observed = parse_s51(in);

  // Then both, instruction by instruction (group by group).
  auto s = std::make_unique<State>(*start);
  auto before = std::make_unique<State>();
  std::uint64_t s51_ticks = 0, entries = 0;
  int since_entry = 100;  // groups since the last with a call
  bool taken_over = false;
  bool upper = false;  // the 8051's stream has reached past 7Fh through @Ri or the stack
  ++totals.streams;
  // What the machine sent in modes 1 and 3 up to where the comparison
  // stopped against what s51 sent over all its steps: every byte but the
  // machine's last (which may still be in s51's shift register when the
  // frames' timings part) must be s51's at the same place, and the last too
  // when s51 has sent it.
  std::string sent_1_3;  // what the machine sent in modes 1 and 3
  std::size_t seen_out = 0;
  const auto serial_agrees = [&] {
    std::ifstream file(sent, std::ios::binary);
    const std::string theirs((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string& ours = sent_1_3;
    const std::size_t held = ours.empty() ? 0 : ours.size() - 1;
    const std::size_t both = std::min(ours.size(), theirs.size());
    totals.sent += both;
    if (theirs.size() >= held && theirs.compare(0, both, ours, 0, both) == 0) return true;
    std::fprintf(stderr, "SERIAL MISMATCH in stream %llu: the machine sent %zu bytes, s51 %zu, apart in the first %zu\n",
                 static_cast<unsigned long long>(seed), ours.size(), theirs.size(), held);
    return false;
  };
  for (int i = 0; i < steps; ++i) {
    if (static_cast<std::size_t>(i) >= observed.size()) {
      std::fprintf(stderr, "stream %llu: s51 stopped after %zu steps\n", static_cast<unsigned long long>(seed),
                   observed.size());
      return false;
    }
    bool entered = false;
    std::uint8_t op = 0;
    std::array<std::uint8_t, 4> ops{};
    // The group as the first run made it, unless s51's state was taken
    // over (the machine's path may then differ from that run's): a step
    // and the steps after it while each enters an interrupt.
    int group_steps = 0;
    for (bool call = true; call && group_steps < 8;) {
      *before = *s;
      op = s->code[s->pc];
      if (group_steps < 4) ops[static_cast<std::size_t>(group_steps)] = op;
      if (g_8051) upper = upper || reaches_upper_ram(*s, op);
      const tarnel::sim::StepResult result = tarnel::sim::step(*s);
      if (s->serial_out.size() > seen_out) {
        if (s->sfr[0x18] & 0x40) sent_1_3.append(s->serial_out, seen_out);
        seen_out = s->serial_out.size();
      }
      if (result.event != tarnel::sim::Event::ok) return serial_agrees();
      ++group_steps;
      call = result.cycles > tarnel::sim::cycle_table()[op];
      if (call) {
        entered = true;
        ++entries;
        ++totals.entries;
      }
      if (!taken_over && group_steps == groups[static_cast<std::size_t>(i)].steps) break;
    }
    since_entry = entered ? 0 : since_entry + 1;
    s51_ticks += observed[static_cast<std::size_t>(i)].ticks;
    Observed at = observed[static_cast<std::size_t>(i)];
    at.ticks = s51_ticks;
    // interrupt_call_cycles: s51 counts the call to a vector as one cycle.
    const std::string diff = difference(*s, at, s->cycles - entries);
    const auto count = [&] {
      totals.compared += static_cast<std::uint64_t>(group_steps);
      for (int k = 0; k < group_steps && k < 4; ++k) ++totals.opcodes[ops[static_cast<std::size_t>(k)]];
    };
    if (diff.empty()) {
      count();
      continue;
    }
    if (entered && timers_only(*s, at)) {
      // interrupt_call_cycles: the timers counted the call's second cycle,
      // which s51 does not have; they take s51's counts and go on.
      for (int address : {0x88, 0x8A, 0x8B, 0x8C, 0x8D, 0xC8, 0xCC, 0xCD}) s->sfr[address - 0x80] = at.sfr[address - 0x80];
      ++totals.habits["interrupt_call_cycles"];
      count();
      continue;
    }
    if (!entered && group_steps == 1 && observed[static_cast<std::size_t>(i)].ticks > 12u * tarnel::sim::cycle_table()[op]) {
      // s51 entered an interrupt after this instruction and the machine
      // holds it for a step or two: s51's state, the call made, is taken
      // over and the stream goes on.
      if (const Habit* habit = entered_early(*before, op, *s, at)) {
        ++entries;
        ++totals.entries;
        s->cycles = at.ticks / 12 + entries;
        taken_over = true;
        since_entry = 0;
        ++totals.habits[habit->name];
        count();
        continue;
      }
    }
    if ((s->sfr[0x18] & 0x40) && serial_flags_only(*s, at) && !s->serial.tx_left && !s->serial.rx_left) {
      // serial_timing: the machine's frame has ended and s51's TI or RI
      // stands apart; SCON takes s51's flags and the stream goes on, what
      // was sent being compared at its end.
      s->sfr[0x18] = at.sfr[0x18];
      ++totals.habits["serial_timing"];
      count();
      continue;
    }
    // With interrupts on, s51's call to a vector within four of its steps
    // of this one (a step longer than its instruction, ending in the
    // vectors' room), or the machine's call there, stands for an entry an
    // instruction apart. The stream's own code in that room is no entry.
    const auto s51_called = [&](int k) {
      const std::uint32_t from = k == 0 ? 0 : observed[static_cast<std::size_t>(k - 1)].pc;
      const std::uint32_t to = observed[static_cast<std::size_t>(k)].pc;
      if (from > 0xFFFF || to < 0x0004 || to > 0x002E) return false;
      return observed[static_cast<std::size_t>(k)].ticks > 12u * tarnel::sim::cycle_table()[s->code[from]];
    };
    if (!entered && s51_called(i)) {
      // s51 entered an interrupt after this instruction that the machine
      // does not enter within three: after a write to IE or IP the machine
      // runs the next instruction first, which may disable it again (MOV
      // IP,#data; MOV IE,#data); a pulse the program makes on a
      // level-activated INT0 or INT1 (CLR P3.2; SETB P3.2) is latched for a
      // cycle the machine does not poll in an instruction's last.
      const Habit* habit = habit_of(*before, op, *s, at);
      if (habit == &kHabits[7] || habit == &kHabits[8]) {
        ++totals.habits[habit->name];
        return serial_agrees();
      }
    }
    {
      // Near an entry too, a difference in TCON's level-activated flags
      // alone or in SCON's TI and RI alone in modes 1 and 3 is that case.
      const Habit* habit = habit_of(*before, op, *s, at);
      if (habit == &kHabits[3] || habit == &kHabits[5]) {
        ++totals.habits[habit->name];
        return serial_agrees();
      }
    }
    bool near_entry = since_entry <= 3;
    if ((before->sfr[0x28] & 0x80) && !near_entry) {
      for (int k = std::max(0, i - 4); k <= i + 4 && static_cast<std::size_t>(k) < observed.size(); ++k)
        near_entry = near_entry || s51_called(k);
    }
    if (near_entry) {
      ++totals.habits["interrupt_on_the_vector"];
      if (g_explain) {
        std::string near;
        for (int k = std::max(0, i - 4); k <= i + 4 && static_cast<std::size_t>(k) < observed.size(); ++k)
          near += " " + std::to_string(observed[static_cast<std::size_t>(k)].pc);
        std::fprintf(stderr,
                     "interrupt_on_the_vector in stream %llu at instruction %d (%d since the machine's last call; s51's PCs:%s): %s\n"
                     "instruction at %04X: %s\nbefore:\n%safter, the machine:\n%safter, s51:\n%s",
                     static_cast<unsigned long long>(seed), i, since_entry, near.c_str(), diff.c_str(), before->pc,
                     tarnel::sim::disassemble(before->code, before->pc).c_str(), state_text(*before).c_str(),
                     state_text(*s).c_str(), observed_text(at).c_str());
      }
      return serial_agrees();
    }
    if (i > 0 && observed[static_cast<std::size_t>(i - 1)].sfr.size() == 128) {
      // parity_after_psw_write: s51's P was stale before this instruction
      // (read through PSW, it shows only now).
      const Observed& last = observed[static_cast<std::size_t>(i - 1)];
      if (bool(last.sfr[0x50] & 1) != bool(__builtin_parity(last.sfr[0x60]))) {
        ++totals.habits["parity_after_psw_write"];
        return serial_agrees();
      }
    }
    if (upper) {
      ++totals.habits["upper_ram_8051"];
      return serial_agrees();
    }
    if (const Habit* habit = habit_of(*before, op, *s, at)) {
      ++totals.habits[habit->name];
      return serial_agrees();
    }
    std::fprintf(stderr,
                 "MISMATCH in stream %llu at instruction %d: %s\n"
                 "instruction at %04X: %s\nbefore:\n%safter, the machine:\n%safter, s51:\n%s",
                 static_cast<unsigned long long>(seed), i, diff.c_str(), before->pc,
                 tarnel::sim::disassemble(before->code, before->pc).c_str(), state_text(*before).c_str(),
                 state_text(*s).c_str(), observed_text(at).c_str());
    return false;
  }
  return serial_agrees();
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  std::uint64_t streams = 1000000, seed = 1;
  int length = 300;
  std::string keep;
  bool coverage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--coverage") {
      coverage = true;
      continue;
    }
    if (option == "--explain") {
      g_explain = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const char* value = argv[++i];
    if (option == "--seconds") seconds = std::atof(value);
    else if (option == "--streams") streams = std::strtoull(value, nullptr, 10);
    else if (option == "--length") length = std::atoi(value);
    else if (option == "--seed") seed = std::strtoull(value, nullptr, 10);
    else if (option == "--keep") keep = value;
    else if (option == "--chip") g_8051 = std::string(value) == "8051";
  }
  if (std::system("command -v s51 >/dev/null") != 0) {
    std::fprintf(stderr, "missing s51: install with  apt-get install -y sdcc-ucsim\n");
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0 ? 1 : 77;
  }
  const fs::path work = keep.empty() ? fs::temp_directory_path() / ("tarnel-sim-diff-" + std::to_string(getpid())) : fs::path(keep);
  fs::create_directories(work);
  Totals totals;
  const auto started = std::chrono::steady_clock::now();
  bool ok = true;
  for (std::uint64_t n = 0; n < streams && ok; ++n) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= seconds) break;
    ok = run_stream(seed + n, length, work, totals);
  }
  if (keep.empty()) fs::remove_all(work);
  std::printf("%llu instructions compared in %llu streams (seed %llu)\n", static_cast<unsigned long long>(totals.compared),
              static_cast<unsigned long long>(totals.streams), static_cast<unsigned long long>(seed));
  std::printf("  interrupts entered: %llu\n", static_cast<unsigned long long>(totals.entries));
  std::printf("  bytes sent through SBUF compared: %llu\n", static_cast<unsigned long long>(totals.sent));
  int seen = 0;
  std::uint64_t fewest = ~std::uint64_t{0};
  for (int op = 0; op < 256; ++op) {
    if (op == 0xA5) continue;
    if (totals.opcodes[static_cast<std::size_t>(op)]) ++seen;
    fewest = std::min(fewest, totals.opcodes[static_cast<std::size_t>(op)]);
  }
  std::printf("  opcodes compared: %d of 255, the rarest %llu times\n", seen, static_cast<unsigned long long>(fewest));
  if (coverage)
    for (int row = 0; row < 256; row += 8) {
      std::printf("   ");
      for (int op = row; op < row + 8; ++op)
        std::printf(" %02X:%-6llu", op, static_cast<unsigned long long>(totals.opcodes[static_cast<std::size_t>(op)]));
      std::printf("\n");
    }
  std::printf("streams ended early (or, for interrupt_call_cycles, timers taken over) at a case kept out of the comparison:\n");
  for (const Habit& habit : kHabits)
    std::printf("  %s: %llu  (%s)\n", habit.name, static_cast<unsigned long long>(totals.habits[habit.name]), habit.what);
  return ok ? 0 : 1;
}
