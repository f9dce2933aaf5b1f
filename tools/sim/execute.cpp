// The instruction handlers: one step of the machine, and runs of steps.
#include <algorithm>

#include "isa/instruction_set.h"
#include "sim/peripherals.h"

namespace tarnel::sim {
namespace {

// Runs 8051 instructions on a State that the caller owns. step turns away opcode A5h and a
// self-jump with EA off, lets advance count the first cycle, has a short-lived Cpu carry out the
// instruction, refreshes the parity bit, then counts the remaining cycles and passes the polled
// requests to interrupt. Cpu keeps no state of its own: it works through references into State,
// and the order of its fetch calls is the order of the operand bytes. run repeats step until a
// stop, and reset leaves code alone, so a program may be loaded before it.
constexpr std::uint8_t CY = 0x80, AC = 0x40, OV = 0x04;

/// The machine as one instruction sees it.
struct Cpu {
  State& s;
  std::uint8_t& a = s.sfr[sfr::ACC - 0x80];
  std::uint8_t& b = s.sfr[sfr::B - 0x80];
  std::uint8_t& psw = s.sfr[sfr::PSW - 0x80];

  // PC moves with each byte read and wraps from FFFFh to 0000h, so after the last operand it is
  // the address of the next instruction, which relative jumps and calls count on.
  std::uint8_t fetch() { return s.code[s.pc++]; }
  // PSW bits 3 and 4 select the register bank: when they hold 10h, R2 is internal RAM at 12h.
  std::uint8_t& reg(int n) { return s.iram[(psw & 0x18) + n]; }

  // Instructions that read, change and write back one address pass latch as true, so that a port
  // pin held low from outside is not written back into the port's latch.
  std::uint8_t direct(std::uint8_t address, bool latch = false) {
    return address < 0x80 ? s.iram[address] : read_sfr(s, address, latch);
  }
  void set_direct(std::uint8_t address, std::uint8_t value) {
    if (address < 0x80) {
      s.iram[address] = value;
    } else {
      write_sfr(s, address, value);
    }
  }
  // Bit addresses below 80h cover the bytes from 20h, eight to a byte: 0Ah is bit 2 of 21h. From
  // 80h the low three bits are the bit number and the rest the SFR address: D7h is bit 7 of D0h,
  // the carry.
  static std::uint8_t bit_byte(std::uint8_t bit) {
    return bit < 0x80 ? static_cast<std::uint8_t>(0x20 + (bit >> 3)) : static_cast<std::uint8_t>(bit & 0xF8);
  }
  bool bit(std::uint8_t bit, bool latch = false) { return (direct(bit_byte(bit), latch) >> (bit & 7)) & 1; }
  void set_bit(std::uint8_t bit, bool value) {
    const std::uint8_t address = bit_byte(bit);
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit & 7));
    const std::uint8_t old = direct(address, true);
    set_direct(address, static_cast<std::uint8_t>(value ? old | mask : old & ~mask));
  }
  bool carry() const { return psw & CY; }
  void set_carry(bool c) { psw = static_cast<std::uint8_t>(c ? psw | CY : psw & ~CY); }

  std::uint16_t dptr() const {
    return static_cast<std::uint16_t>(s.sfr[sfr::DPH - 0x80] << 8 | s.sfr[sfr::DPL - 0x80]);
  }
  void set_dptr(std::uint16_t value) {
    s.sfr[sfr::DPH - 0x80] = static_cast<std::uint8_t>(value >> 8);
    s.sfr[sfr::DPL - 0x80] = static_cast<std::uint8_t>(value);
  }
  std::uint16_t xaddress(int ri) const {
    return static_cast<std::uint16_t>(s.sfr[sfr::P2 - 0x80] << 8 | s.iram[(psw & 0x18) + ri]);
  }

  // The sum is also taken over the low four and the low seven bits to find the carries out of bits
  // 3 and 6. OV is set when the carries out of bits 6 and 7 differ: 7Fh + 01h gives 80h with a
  // carry out of bit 6 but not of bit 7, so AC and OV are set and CY is clear.
  void add(std::uint8_t value, bool with_carry) {
    const unsigned c = with_carry && carry();
    const unsigned sum = a + value + c;
    const unsigned low = (a & 0x0F) + (value & 0x0F) + c;
    const unsigned seven = (a & 0x7F) + (value & 0x7F) + c;
    std::uint8_t flags = psw & static_cast<std::uint8_t>(~(CY | AC | OV));
    if (sum > 0xFF) flags |= CY;
    if (low > 0x0F) flags |= AC;
    if ((sum > 0xFF) != (seven > 0x7F)) flags |= OV;
    psw = flags;
    a = static_cast<std::uint8_t>(sum);
  }
  // Works as add does, with borrows seen as negative partial results. 80h - 01h without carry
  // gives 7Fh: bits 3 and 6 borrow and bit 7 does not, so AC and OV are set and CY is clear.
  void subb(std::uint8_t value) {
    const int c = carry();
    const int diff = a - value - c;
    const int low = (a & 0x0F) - (value & 0x0F) - c;
    const int seven = (a & 0x7F) - (value & 0x7F) - c;
    std::uint8_t flags = psw & static_cast<std::uint8_t>(~(CY | AC | OV));
    if (diff < 0) flags |= CY;
    if (low < 0) flags |= AC;
    if ((diff < 0) != (seven < 0)) flags |= OV;
    psw = flags;
    a = static_cast<std::uint8_t>(diff);
  }
  void jump_relative(std::uint8_t offset) { s.pc = static_cast<std::uint16_t>(s.pc + static_cast<std::int8_t>(offset)); }
  // The return address is PC as it stands, so the operands must have been fetched before. The low
  // byte goes on the stack first; the return instructions pop the high byte first.
  void call(std::uint16_t target) {
    push(s, static_cast<std::uint8_t>(s.pc));
    push(s, static_cast<std::uint8_t>(s.pc >> 8));
    s.pc = target;
  }
  std::uint16_t absolute(std::uint8_t opcode) {
    // This fetch has to come before PC is used: the 2 KiB page is that of the next instruction, so
    // an AJMP at 07FEh lands in 0800h..0FFFh.
    const std::uint8_t low = fetch();
    return static_cast<std::uint16_t>((s.pc & 0xF800) | (opcode >> 5) << 8 | low);
  }
  // Takes its offset from the code itself, so callers fetch the other operand first. CY becomes
  // the unsigned comparison left < right whether or not the jump is taken.
  void cjne(std::uint8_t left, std::uint8_t right) {
    const std::uint8_t offset = fetch();
    set_carry(left < right);
    if (left != right) jump_relative(offset);
  }
  // Corrects a sum of two packed BCD numbers: 99h + 01h leaves 9Ah, adding 6 makes A0h, adding 60h
  // makes 100h, so A ends as 00h with CY set for the decimal hundred. CY is set here but never
  // cleared, so a carry from the addition before it survives.
  void da() {
    unsigned value = a;
    if ((value & 0x0F) > 9 || (psw & AC)) {
      value += 6;
      if (value > 0xFF) psw |= CY;
      value &= 0xFF;
    }
    if ((value >> 4) > 9 || (psw & CY)) {
      value += 0x60;
      if (value > 0xFF) psw |= CY;
    }
    a = static_cast<std::uint8_t>(value);
  }

  /// The operand of an opcode whose low three bits select @R0, @R1 or Rn
  /// (6..F): its value, and where it is stored.
  std::uint8_t low_operand(std::uint8_t opcode) {
    const int k = opcode & 0x0F;
    if (k >= 8) return reg(k - 8);
    return read_indirect(s, reg(k - 6));
  }
  void set_low_operand(std::uint8_t opcode, std::uint8_t value) {
    const int k = opcode & 0x0F;
    if (k >= 8) {
      reg(k - 8) = value;
    } else {
      write_indirect(s, reg(k - 6), value);
    }
  }

  /// Executes the instruction at PC; false for A5h.
  bool execute();
};

// Works in two stages: the first switch takes the opcodes that need their own handling, and its
// default leads to the second, which goes by the high nibble for the regular rows. A case has to
// fetch its operand bytes even when a jump is not taken, or PC would stop inside the instruction.
bool Cpu::execute() {
  const std::uint8_t op = fetch();
  switch (op) {
    case 0x00: return true;
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1:
      s.pc = absolute(op);
      return true;
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: {
      const std::uint16_t target = absolute(op);
      call(target);
      return true;
    }
    case 0x02: {
      // Read in a statement of its own because C++ leaves open which side of | is evaluated first;
      // two fetches in one expression could swap the bytes.
      const std::uint8_t high = fetch();
      s.pc = static_cast<std::uint16_t>(high << 8 | fetch());
      return true;
    }
    case 0x12: {
      const std::uint8_t high = fetch();
      const std::uint8_t low = fetch();
      call(static_cast<std::uint16_t>(high << 8 | low));
      return true;
    }
    case 0x03: a = static_cast<std::uint8_t>(a >> 1 | a << 7); return true;
    case 0x13: {
      const bool c = a & 1;
      a = static_cast<std::uint8_t>(a >> 1 | (carry() ? 0x80 : 0));
      set_carry(c);
      return true;
    }
    case 0x23: a = static_cast<std::uint8_t>(a << 1 | a >> 7); return true;
    case 0x33: {
      const bool c = a & 0x80;
      a = static_cast<std::uint8_t>(a << 1 | (carry() ? 1 : 0));
      set_carry(c);
      return true;
    }
    case 0x04: ++a; return true;
    case 0x14: --a; return true;
    case 0x05: {
      const std::uint8_t d = fetch();
      set_direct(d, static_cast<std::uint8_t>(direct(d, true) + 1));
      return true;
    }
    case 0x15: {
      const std::uint8_t d = fetch();
      set_direct(d, static_cast<std::uint8_t>(direct(d, true) - 1));
      return true;
    }
    case 0x10: {
      const std::uint8_t b_ = fetch();
      const std::uint8_t offset = fetch();
      if (bit(b_, true)) {
        set_bit(b_, false);
        jump_relative(offset);
      }
      return true;
    }
    case 0x20: case 0x30: {
      const std::uint8_t b_ = fetch();
      const std::uint8_t offset = fetch();
      if (bit(b_) == (op == 0x20)) jump_relative(offset);
      return true;
    }
    case 0x22: case 0x32: {
      const std::uint8_t high = pop(s);
      const std::uint8_t low = pop(s);
      s.pc = static_cast<std::uint16_t>(high << 8 | low);
      if (op == 0x32) {
        // Ends the higher level in service: 3 becomes 1, so a low-level routine that was
        // interrupted goes on being served, and 1 or 2 becomes 0.
        s.in_service = s.in_service & 2 ? s.in_service & 1 : 0;
        s.hold = true;
      }
      return true;
    }
    case 0x24: add(fetch(), false); return true;
    case 0x25: add(direct(fetch()), false); return true;
    case 0x34: add(fetch(), true); return true;
    case 0x35: add(direct(fetch()), true); return true;
    case 0x40: case 0x50: case 0x60: case 0x70: {
      const std::uint8_t offset = fetch();
      const bool taken = op == 0x40 ? carry() : op == 0x50 ? !carry() : op == 0x60 ? a == 0 : a != 0;
      if (taken) jump_relative(offset);
      return true;
    }
    case 0x42: case 0x52: case 0x62: {
      const std::uint8_t d = fetch();
      const std::uint8_t v = direct(d, true);
      set_direct(d, op == 0x42 ? v | a : op == 0x52 ? v & a : v ^ a);
      return true;
    }
    case 0x43: case 0x53: case 0x63: {
      const std::uint8_t d = fetch();
      const std::uint8_t k = fetch();
      const std::uint8_t v = direct(d, true);
      set_direct(d, op == 0x43 ? v | k : op == 0x53 ? v & k : v ^ k);
      return true;
    }
    case 0x44: a |= fetch(); return true;
    case 0x54: a &= fetch(); return true;
    case 0x64: a ^= fetch(); return true;
    case 0x45: a |= direct(fetch()); return true;
    case 0x55: a &= direct(fetch()); return true;
    case 0x65: a ^= direct(fetch()); return true;
    case 0x72: case 0x82: case 0xA0: case 0xB0: {
      const bool value = bit(fetch()) != (op == 0xA0 || op == 0xB0);  // the /bit forms take its complement
      set_carry(op == 0x72 || op == 0xA0 ? carry() || value : carry() && value);
      return true;
    }
    case 0x73: s.pc = static_cast<std::uint16_t>(a + dptr()); return true;
    case 0x74: a = fetch(); return true;
    case 0x75: {
      const std::uint8_t d = fetch();
      set_direct(d, fetch());
      return true;
    }
    case 0x76: case 0x77: case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
      set_low_operand(op, fetch());
      return true;
    case 0x80: jump_relative(fetch()); return true;
    case 0x83: a = s.code[static_cast<std::uint16_t>(a + s.pc)]; return true;
    case 0x93: a = s.code[static_cast<std::uint16_t>(a + dptr())]; return true;
    case 0x84: {
      if (b == 0) {
        psw = static_cast<std::uint8_t>((psw & ~CY) | OV);
        return true;
      }
      // Both results are computed before either is stored, since a and b are references to the
      // operands: 64h / 07h leaves 0Eh in A and 02h in B.
      const std::uint8_t q = a / b, r = a % b;
      a = q;
      b = r;
      psw &= static_cast<std::uint8_t>(~(CY | OV));
      return true;
    }
    case 0xA4: {
      const unsigned product = unsigned{a} * b;
      a = static_cast<std::uint8_t>(product);
      b = static_cast<std::uint8_t>(product >> 8);
      // OV tells that the product did not fit in A: 20h * 10h is 0200h, so A is 00h, B is 02h and
      // OV is set.
      psw = static_cast<std::uint8_t>((psw & ~(CY | OV)) | (product > 0xFF ? OV : 0));
      return true;
    }
    case 0x85: {
      const std::uint8_t source = fetch();
      const std::uint8_t target = fetch();
      set_direct(target, direct(source));
      return true;
    }
    case 0x86: case 0x87: case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: {
      const std::uint8_t d = fetch();
      set_direct(d, low_operand(op));
      return true;
    }
    case 0x90: {
      const std::uint8_t high = fetch();
      set_dptr(static_cast<std::uint16_t>(high << 8 | fetch()));
      return true;
    }
    case 0x92: set_bit(fetch(), carry()); return true;
    case 0x94: subb(fetch()); return true;
    case 0x95: subb(direct(fetch())); return true;
    case 0xA2: set_carry(bit(fetch())); return true;
    case 0xA3: set_dptr(static_cast<std::uint16_t>(dptr() + 1)); return true;
    case 0xA5: --s.pc; return false;
    case 0xA6: case 0xA7: case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      set_low_operand(op, direct(fetch()));
      return true;
    case 0xB2: {
      const std::uint8_t b_ = fetch();
      set_bit(b_, !bit(b_, true));
      return true;
    }
    case 0xB3: set_carry(!carry()); return true;
    case 0xB4: {
      const std::uint8_t k = fetch();
      cjne(a, k);
      return true;
    }
    case 0xB5: {
      const std::uint8_t d = fetch();
      cjne(a, direct(d));
      return true;
    }
    case 0xB6: case 0xB7: case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: {
      const std::uint8_t k = fetch();
      cjne(low_operand(op), k);
      return true;
    }
    case 0xC0: {
      // SP goes up first, then the byte is read: PUSH SP stores the new SP.
      const std::uint8_t d = fetch();
      std::uint8_t& sp = s.sfr[sfr::SP - 0x80];
      ++sp;
      write_indirect(s, sp, direct(d));
      return true;
    }
    case 0xD0: {
      const std::uint8_t d = fetch();
      set_direct(d, pop(s));
      return true;
    }
    case 0xC2: set_bit(fetch(), false); return true;
    case 0xD2: set_bit(fetch(), true); return true;
    case 0xC3: set_carry(false); return true;
    case 0xD3: set_carry(true); return true;
    case 0xC4: a = static_cast<std::uint8_t>(a << 4 | a >> 4); return true;
    case 0xC5: {
      const std::uint8_t d = fetch();
      const std::uint8_t v = direct(d);
      set_direct(d, a);
      a = v;
      return true;
    }
    case 0xD4: da(); return true;
    case 0xD5: {
      const std::uint8_t d = fetch();
      const std::uint8_t offset = fetch();
      // The value is kept for the test instead of being read again, since a port reads back as its
      // latch AND its pins. A count of 0 wraps to FFh and jumps.
      const auto v = static_cast<std::uint8_t>(direct(d, true) - 1);
      set_direct(d, v);
      if (v) jump_relative(offset);
      return true;
    }
    case 0xD6: case 0xD7: {
      const std::uint8_t address = reg(op & 1);
      const std::uint8_t v = read_indirect(s, address);
      write_indirect(s, address, static_cast<std::uint8_t>((v & 0xF0) | (a & 0x0F)));
      a = static_cast<std::uint8_t>((a & 0xF0) | (v & 0x0F));
      return true;
    }
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: {
      const std::uint8_t offset = fetch();
      if (--reg(op & 7)) jump_relative(offset);
      return true;
    }
    case 0xE0: a = s.xram[dptr()]; return true;
    case 0xE2: case 0xE3: a = s.xram[xaddress(op & 1)]; return true;
    case 0xF0: s.xram[dptr()] = a; return true;
    case 0xF2: case 0xF3: s.xram[xaddress(op & 1)] = a; return true;
    case 0xE4: a = 0; return true;
    case 0xE5: a = direct(fetch()); return true;
    case 0xF4: a = static_cast<std::uint8_t>(~a); return true;
    case 0xF5: set_direct(fetch(), a); return true;
    default: break;
  }
  // The rows whose columns 6..F take @R0, @R1, R0..R7.
  switch (op & 0xF0) {
    case 0x00: set_low_operand(op, static_cast<std::uint8_t>(low_operand(op) + 1)); return true;
    case 0x10: set_low_operand(op, static_cast<std::uint8_t>(low_operand(op) - 1)); return true;
    case 0x20: add(low_operand(op), false); return true;
    case 0x30: add(low_operand(op), true); return true;
    case 0x40: a |= low_operand(op); return true;
    case 0x50: a &= low_operand(op); return true;
    case 0x60: a ^= low_operand(op); return true;
    case 0x90: subb(low_operand(op)); return true;
    case 0xC0: {
      const std::uint8_t v = low_operand(op);
      set_low_operand(op, a);
      a = v;
      return true;
    }
    case 0xE0: a = low_operand(op); return true;
    case 0xF0: set_low_operand(op, a); return true;
    default: return true;  // every opcode is handled above
  }
}

constexpr bool parity(std::uint8_t v) { return __builtin_parity(v); }

// The opcodes that may jump to themselves: SJMP, LJMP and the AJMPs.
constexpr std::array<bool, 256> kJumps = [] {
  std::array<bool, 256> jumps{};
  for (int op = 0; op < 256; ++op) jumps[op] = op == 0x80 || op == 0x02 || (op & 0x1F) == 0x01;
  return jumps;
}();

}  // namespace

const std::array<std::uint8_t, 256>& cycle_table() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> cycles{};
    cycles.fill(1);
    for (const isa::Instruction& i : isa::instructions()) cycles[i.opcode] = static_cast<std::uint8_t>(i.cycles);
    return cycles;
  }();
  return table;
}

void reset(State& s) {
  s.pc = 0;
  s.iram.fill(0);
  s.sfr.fill(0);
  for (std::uint8_t port : {sfr::P0, sfr::P1, sfr::P2, sfr::P3}) s.sfr[port - 0x80] = 0xFF;
  s.sfr[sfr::SP - 0x80] = 0x07;
  // Starting from the present levels keeps a pin that is already low at reset from counting as a
  // falling edge.
  s.sampled_p1 = s.pins[1];
  s.sampled_p3 = s.pins[3];
  s.serial = {};
  s.in_service = 0;
  s.hold = false;
  s.clock_phase = 0;
  s.cycles = 0;
  s.steps = 0;
  s.serial_out.clear();
}

bool jumps_to_itself(const State& s, std::uint16_t pc) {
  const std::uint8_t op = s.code[pc];
  const auto next = [&](int n) { return s.code[static_cast<std::uint16_t>(pc + n)]; };
  if (op == 0x80) return next(1) == 0xFE;
  if (op == 0x02) return (next(1) << 8 | next(2)) == pc;
  if ((op & 0x1F) == 0x01) {
    // The page is taken from the next instruction, as in Cpu::absolute: at 1234h the bytes 41h 34h
    // give 1000h + 200h + 34h, the instruction's own address.
    const auto after = static_cast<std::uint16_t>(pc + 2);
    return ((after & 0xF800) | (op >> 5) << 8 | next(1)) == pc;
  }
  return false;
}

StepResult step(State& s) {
  static const std::array<std::uint8_t, 256>& cycles = cycle_table();
  const std::uint8_t op = s.code[s.pc];
  // Both tests come before anything is changed, so an error or a halt leaves PC, the counts and
  // the peripherals as they were. With EA on, a self-jump is executed, because an interrupt may
  // still lead out of it.
  if (op == 0xA5) return {Event::error, 0};
  if (kJumps[op] && !(s.sfr[sfr::IE - 0x80] & 0x80) && jumps_to_itself(s, s.pc))
    return {Event::halt, 0};
  // Cleared before the instruction runs, so that only this instruction can set it for the
  // interrupt call below.
  s.hold = false;
  // The peripherals count the instruction's first cycle before it reads and
  // writes, the others after: a timer started by SETB TR0 counts from the
  // next instruction on, MOV A,TL0 and MOV R6,TL1 read the count of their
  // first cycle, and MOV TL0,#data counts on from the written value.
  // The interrupt flags polled in the instruction's last cycle are those
  // latched in the cycle before it.
  int taken = cycles[op];
  // The last cycle of a one-cycle instruction is its first, so the requests are read before
  // advance.
  std::uint8_t latched = taken == 1 && (s.sfr[sfr::IE - 0x80] & 0x80) ? requests(s) : 0;
  advance(s, 1);
  Cpu cpu{s};
  cpu.execute();
  std::uint8_t& psw = s.sfr[sfr::PSW - 0x80];
  // Done after execution because the instruction may have changed A or written PSW itself; P is 1
  // for an odd number of ones, as in 07h.
  psw = static_cast<std::uint8_t>((psw & 0xFE) | parity(s.sfr[sfr::ACC - 0x80]));
  ++s.steps;
  // With EA off, no interrupt comes after this instruction (one that sets
  // EA holds it), so the cycles run in one piece.
  if (taken > 1 && (s.sfr[sfr::IE - 0x80] & 0x80)) {
    // A four-cycle instruction runs one cycle before execution, two here and one after the
    // requests are read.
    if (taken > 2) advance(s, static_cast<std::uint32_t>(taken - 2));
    latched = requests(s);
    advance(s, 1);
  } else if (taken > 1) {
    advance(s, static_cast<std::uint32_t>(taken - 1));
  }
  taken += interrupt(s, latched);
  return {Event::ok, taken};
}

RunResult run(State& s, std::span<const std::uint16_t> breaks, std::uint64_t limit) {
  std::uint64_t done = 0;
  for (;;) {
    // Breaks are looked at before the limit, so reaching both at once reports the break. A run
    // that begins on a break address ends there with 0 steps; the caller has to step past it
    // first.
    if (!breaks.empty() && std::find(breaks.begin(), breaks.end(), s.pc) != breaks.end()) return {Stop::brk, done};
    if (done == limit) return {Stop::steps, done};
    const StepResult result = step(s);
    if (result.event == Event::error) return {Stop::error, done};
    if (result.event == Event::halt) return {Stop::halt, done};
    ++done;
  }
}

}  // namespace tarnel::sim
