// The machine on small programs: each case a few code bytes, a number of
// instructions, and the registers or flags they must leave.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "isa/instruction_set.h"
#include "sim/disassemble.h"
#include "sim/intel_hex.h"
#include "sim/machine.h"

namespace tarnel::sim {
namespace {

std::unique_ptr<State> machine(const std::vector<std::uint8_t>& code, Chip chip = Chip::i8052) {
  auto s = std::make_unique<State>();
  s->chip = chip;
  std::copy(code.begin(), code.end(), s->code.begin());
  reset(*s);
  return s;
}

std::uint8_t sfr_of(const State& s, std::uint8_t address) { return s.sfr[address - 0x80]; }

struct Case {
  const char* name;
  std::vector<std::uint8_t> code;
  int steps;
  std::uint8_t address;  // an SFR (80h..FFh) or internal RAM byte to look at
  std::uint8_t value;
};

class Programs : public testing::TestWithParam<Case> {};

TEST_P(Programs, LeaveTheirValue) {
  const Case& c = GetParam();
  auto s = machine(c.code);
  for (int i = 0; i < c.steps; ++i) ASSERT_EQ(step(*s).event, Event::ok) << "instruction " << i;
  const std::uint8_t got = c.address >= 0x80 ? sfr_of(*s, c.address) : s->iram[c.address];
  EXPECT_EQ(got, c.value) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Machine, Programs, testing::Values(
    // MOV A,#7Fh; ADD A,#1: OV and AC, no carry; P (one bit set... 80h: odd)
    Case{"add_overflow_psw", {0x74, 0x7F, 0x24, 0x01}, 2, 0xD0, 0x45},
    Case{"add_carry_psw", {0x74, 0xFF, 0x24, 0x01}, 2, 0xD0, 0xC0},
    // SETB C; MOV A,#0; SUBB A,#0: borrow, AC, A = FFh, even parity
    Case{"subb_borrow_psw", {0xD3, 0x74, 0x00, 0x94, 0x00}, 3, 0xD0, 0xC0},
    Case{"subb_borrow_a", {0xD3, 0x74, 0x00, 0x94, 0x00}, 3, 0xE0, 0xFF},
    // MOV A,#99h; ADD A,#1; DA A: 00h with carry
    Case{"da_a", {0x74, 0x99, 0x24, 0x01, 0xD4}, 3, 0xE0, 0x00},
    Case{"da_carry", {0x74, 0x99, 0x24, 0x01, 0xD4}, 3, 0xD0, 0x80},
    // MOV A,#12; MOV B,#0; DIV AB: OV set, A kept
    Case{"div_by_zero_ov", {0x74, 0x0C, 0x75, 0xF0, 0x00, 0x84}, 3, 0xD0, 0x04},
    Case{"div_by_zero_a", {0x74, 0x0C, 0x75, 0xF0, 0x00, 0x84}, 3, 0xE0, 0x0C},
    // MOV A,#200; MOV B,#7; DIV AB: 28 rest 4
    Case{"div_quotient", {0x74, 200, 0x75, 0xF0, 7, 0x84}, 3, 0xE0, 28},
    Case{"div_remainder", {0x74, 200, 0x75, 0xF0, 7, 0x84}, 3, 0xF0, 4},
    // MOV A,#80h; MOV B,#2; MUL AB: 0100h, OV
    Case{"mul_high", {0x74, 0x80, 0x75, 0xF0, 2, 0xA4}, 3, 0xF0, 0x01},
    Case{"mul_ov", {0x74, 0x80, 0x75, 0xF0, 2, 0xA4}, 3, 0xD0, 0x04},
    // MOV PSW,#18h; MOV R0,#55h: bank 3's R0 is 18h
    Case{"bank_3", {0x75, 0xD0, 0x18, 0x78, 0x55}, 2, 0x18, 0x55},
    // MOV 20h,#0; SETB 07h: bit 7 of 20h
    Case{"bit_in_ram", {0x75, 0x20, 0x00, 0xD2, 0x07}, 2, 0x20, 0x80},
    // MOV R0,#90h; MOV @R0,#3Ch: upper RAM, indirect, on the 8052
    Case{"upper_ram", {0x78, 0x90, 0x76, 0x3C, 0x74, 0x00, 0xE6}, 4, 0xE0, 0x3C},
    // MOV SP,#0FFh; PUSH ACC: the stack wraps to 00h
    // PUSH SP (SP 07h): the new SP, 08h, is stored at 08h
    Case{"push_sp", {0xC0, 0x81}, 1, 0x08, 0x08},
    Case{"stack_wraps", {0x75, 0x81, 0xFF, 0x74, 0x42, 0xC0, 0xE0}, 3, 0x00, 0x42},
    // MOV DPTR,#0005h; CLR A; MOVC A,@A+DPTR: the byte at 0005h
    Case{"movc_dptr", {0x90, 0x00, 0x05, 0xE4, 0x93, 0x77}, 3, 0xE0, 0x77},
    // MOV A,#1; MOVC A,@A+PC; NOP; DB 66h: PC after the MOVC is 3
    Case{"movc_pc", {0x74, 0x01, 0x83, 0x00, 0x66}, 2, 0xE0, 0x66},
    // MOV P1,#0F0h; MOV A,P1: latch AND pins (pins high)
    Case{"port_read", {0x75, 0x90, 0xF0, 0xE5, 0x90}, 2, 0xE0, 0xF0},
    // MOV A,#3: two bits set, P clear; MOV A,#1: P set
    Case{"parity_even", {0x74, 0x03}, 1, 0xD0, 0x00},
    Case{"parity_odd", {0x74, 0x01}, 1, 0xD0, 0x01},
    // MOV R0,#30h; MOV @R0,#0ABh; MOV A,#0CDh; XCHD A,@R0: A = CBh
    Case{"xchd", {0x78, 0x30, 0x76, 0xAB, 0x74, 0xCD, 0xD6}, 4, 0xE0, 0xCB},
    // MOV A,#5; CJNE A,#6,+0: carry (5 < 6)
    Case{"cjne_carry", {0x74, 0x05, 0xB4, 0x06, 0x00}, 2, 0xD0, 0x80}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Machine, ResetStateIsTheDataSheets) {
  auto s = machine({});
  EXPECT_EQ(s->pc, 0);
  EXPECT_EQ(sfr_of(*s, sfr::SP), 0x07);
  for (std::uint8_t port : {sfr::P0, sfr::P1, sfr::P2, sfr::P3}) EXPECT_EQ(sfr_of(*s, port), 0xFF);
  EXPECT_EQ(sfr_of(*s, sfr::ACC), 0);
  EXPECT_EQ(sfr_of(*s, sfr::PSW), 0);
}

TEST(Machine, The8051HasNoUpperRam) {
  // MOV R0,#90h; MOV @R0,#3Ch; MOV A,@R0; MOV SP,#7Fh; PUSH B; POP ACC
  const std::vector<std::uint8_t> code = {0x78, 0x90, 0x76, 0x3C, 0xE6, 0x75, 0x81, 0x7F, 0xC0, 0xF0, 0xD0, 0xE0};
  auto s = machine(code, Chip::i8051);
  for (int i = 0; i < 3; ++i) step(*s);
  EXPECT_EQ(sfr_of(*s, sfr::ACC), 0xFF);
  EXPECT_EQ(s->iram[0x90], 0x00);
  for (int i = 0; i < 3; ++i) step(*s);
  EXPECT_EQ(sfr_of(*s, sfr::ACC), 0xFF);  // the push to 80h went nowhere
  EXPECT_EQ(sfr_of(*s, sfr::SP), 0x7F);
  auto t = machine(code, Chip::i8052);
  for (int i = 0; i < 3; ++i) step(*t);
  EXPECT_EQ(sfr_of(*t, sfr::ACC), 0x3C);
}

TEST(Machine, InterruptWaitsOneInstructionAfterAWriteToIe) {
  // SETB TF0 (flag already up); MOV IE,#82h; NOP; NOP: the call comes after the first NOP
  auto s = machine({0xD2, 0x8D, 0x75, 0xA8, 0x82, 0x00, 0x00});
  step(*s);
  EXPECT_EQ(step(*s).cycles, 2);  // MOV IE,#82h: no call yet
  EXPECT_EQ(s->pc, 5);
  EXPECT_EQ(step(*s).cycles, 3);  // NOP and the call
  EXPECT_EQ(s->pc, 0x000B);
}

// Timer 0 in mode 2 from FCh, run by SETB TR0 with EA and ET0 on, then the
// instruction `overflows` steps on; the flags are latched once a cycle and
// polled in the next, so an overflow in an instruction's last cycle is
// entered after the instruction that follows it, one in an earlier cycle
// after the instruction itself. Timer 2's flag is polled in the cycle that
// sets it.
struct Entry {
  const char* name;
  std::vector<std::uint8_t> tail;  // after the set-up, from 000Eh
  int steps;                       // instructions of the tail before the call
};
class Entries : public testing::TestWithParam<Entry> {};

TEST_P(Entries, FollowTheLatchedFlags) {
  const Entry& e = GetParam();
  // MOV TMOD,#02h; MOV TL0,#0FCh; MOV TH0,#0FCh; MOV IE,#82h; SETB TR0
  std::vector<std::uint8_t> code = {0x75, 0x89, 0x02, 0x75, 0x8A, 0xFC, 0x75, 0x8C, 0xFC, 0x75, 0xA8, 0x82, 0xD2, 0x8C};
  code.insert(code.end(), e.tail.begin(), e.tail.end());
  auto s = machine(code);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(step(*s).cycles, i < 4 ? 2 : 1);
  for (int i = 0; i < e.steps; ++i) {
    ASSERT_EQ(step(*s).event, Event::ok);
    if (i + 1 < e.steps) {
      ASSERT_GE(s->pc, 0x000E) << "entered after tail instruction " << i;
    }
  }
  EXPECT_EQ(s->pc, 0x000B) << "not entered after tail instruction " << e.steps - 1;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Machine, Entries, testing::Values(
    // The count reaches 00h in the tail's fourth cycle.
    Entry{"in_a_nops_cycle", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 5},
    Entry{"in_the_last_cycle_of_inc_dptr", {0x00, 0x00, 0xA3, 0x00, 0x00}, 4},
    Entry{"in_the_first_cycle_of_inc_dptr", {0x00, 0x00, 0x00, 0xA3, 0x00, 0x00}, 4},
    Entry{"in_the_last_cycle_of_mul", {0xA4, 0x00, 0x00}, 2},
    Entry{"in_the_third_cycle_of_mul", {0x00, 0xA4, 0x00, 0x00}, 2}),
    [](const testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Machine, AnEdgeMadeOnThePinIsEnteredTwoInstructionsOn) {
  // SETB IT0; MOV IE,#81h; NOP; CLR P3.2; NOP; NOP: the pin falls at the end
  // of CLR P3.2, is sampled low in the first NOP's cycle and polled in the
  // second's, after which the call comes.
  auto s = machine({0xD2, 0x88, 0x75, 0xA8, 0x81, 0x00, 0xC2, 0xB2, 0x00, 0x00, 0x00});
  for (int i = 0; i < 5; ++i) step(*s);
  EXPECT_EQ(s->pc, 9);
  EXPECT_TRUE(sfr_of(*s, sfr::TCON) & 0x02);  // IE0 latched
  step(*s);
  EXPECT_EQ(s->pc, 0x0003);
  EXPECT_FALSE(sfr_of(*s, sfr::TCON) & 0x02);  // cleared by the call
}

TEST(Machine, HighLevelInterruptsALowOne) {
  // IP: timer 1 high. TF0 and TF1 up, EA, ET0, ET1: the high one first, then
  // none while it runs.
  auto s = machine({0x75, 0xB8, 0x08, 0x75, 0x88, 0xA0, 0x75, 0xA8, 0x8A, 0x00});
  for (int i = 0; i < 3; ++i) step(*s);
  EXPECT_EQ(s->pc, 9);  // held one instruction by the write to IE
  step(*s);
  EXPECT_EQ(s->pc, 0x001B);
  EXPECT_EQ(s->in_service, 2);
  s->code[0x1B] = 0x00;
  step(*s);
  EXPECT_EQ(s->pc, 0x001C);  // timer 0's low-level request waits
}

TEST(Machine, CyclesAreTheInstructionTables) {
  for (const isa::Instruction& i : isa::instructions()) {
    auto s = machine({i.opcode, 0x10, 0x20});  // no jump to itself
    const StepResult result = step(*s);
    ASSERT_EQ(result.event, Event::ok) << std::hex << int{i.opcode};
    EXPECT_EQ(result.cycles, i.cycles) << std::hex << int{i.opcode};
    EXPECT_EQ(instruction_size(i.opcode), i.bytes);
  }
}

TEST(Machine, OpcodeA5StopsAtItsAddress) {
  auto s = machine({0x00, 0xA5});
  EXPECT_EQ(step(*s).event, Event::ok);
  EXPECT_EQ(step(*s).event, Event::error);
  EXPECT_EQ(s->pc, 1);
  EXPECT_EQ(s->steps, 1u);
}

TEST(Machine, SelfJumpHaltsOnlyWithInterruptsOff) {
  auto s = machine({0x00, 0x80, 0xFE});
  const std::uint16_t breaks[] = {0x0100};
  const RunResult run1 = run(*s, breaks, 100);
  EXPECT_EQ(run1.stop, Stop::halt);
  EXPECT_EQ(s->pc, 1);
  auto t = machine({0xD2, 0xAF, 0x80, 0xFE});  // SETB EA; SJMP $
  EXPECT_EQ(run(*t, {}, 10).stop, Stop::steps);
}

TEST(Machine, RunStopsBeforeABreak) {
  auto s = machine({0x00, 0x00, 0x00, 0x80, 0xFE});
  const std::uint16_t breaks[] = {0x0002};
  const RunResult result = run(*s, breaks, 100);
  EXPECT_EQ(result.stop, Stop::brk);
  EXPECT_EQ(result.steps, 2u);
  EXPECT_EQ(s->pc, 2);
}

TEST(Machine, TimerZeroOverflowEntersItsInterrupt) {
  // MOV TMOD,#2; MOV TH0,#0; MOV TL0,#0FEh; MOV IE,#82h; SETB TR0; SJMP $
  auto s = machine({0x75, 0x89, 0x02, 0x75, 0x8C, 0x00, 0x75, 0x8A, 0xFE, 0x75, 0xA8, 0x82, 0xD2, 0x8C, 0x80, 0xFE});
  const std::uint16_t breaks[] = {0x000B};
  const RunResult result = run(*s, breaks, 20);
  EXPECT_EQ(result.stop, Stop::brk);
  EXPECT_EQ(s->in_service, 1);
  EXPECT_EQ(sfr_of(*s, sfr::TCON) & 0x20, 0);  // TF0 cleared by the call
  EXPECT_EQ(s->iram[s->sfr[sfr::SP - 0x80] - 1], 0x0E);  // returns to the SJMP $
}

TEST(Machine, SerialByteIsSentAfterItsFrame) {
  // Mode 1, timer 1 mode 2 at FFh (an overflow a cycle), SMOD 0: 32 overflows a bit, 10 bits.
  // MOV SCON,#40h; MOV TMOD,#20h; MOV TH1,#0FFh; MOV TL1,#0FFh; SETB TR1; MOV SBUF,#41h; JNB TI,$
  auto s = machine({0x75, 0x98, 0x40, 0x75, 0x89, 0x20, 0x75, 0x8D, 0xFF, 0x75, 0x8B, 0xFF, 0xD2, 0x8E, 0x75, 0x99, 0x41,
                    0x30, 0x99, 0xFD});
  for (int i = 0; i < 6; ++i) step(*s);
  const std::uint64_t sent_at = s->cycles;
  while (s->serial_out.empty() && s->cycles < sent_at + 1000) ASSERT_EQ(step(*s).event, Event::ok);
  EXPECT_EQ(s->serial_out, "A");
  EXPECT_GE(s->cycles - sent_at, 318u);  // the frame counts from the write, inside the MOV
  EXPECT_LE(s->cycles - sent_at, 322u);
  EXPECT_TRUE(sfr_of(*s, sfr::SCON) & 0x02);
}

TEST(Machine, Timer2ClocksTheSerialPort) {
  // Timer 2 as the baud rate generator, RCAP2 FFFAh: six oscillator halves, one
  // machine cycle an overflow, 16 overflows a bit, a 10-bit frame in 160 cycles.
  // MOV SCON,#40h; MOV RCAP2H,#0FFh; MOV RCAP2L,#0FAh; MOV TH2,#0FFh; MOV TL2,#0FAh;
  // MOV T2CON,#34h; MOV SBUF,#5Ah; JNB TI,$
  auto s = machine({0x75, 0x98, 0x40, 0x75, 0xCB, 0xFF, 0x75, 0xCA, 0xFA, 0x75, 0xCD, 0xFF, 0x75, 0xCC, 0xFA, 0x75,
                    0xC8, 0x34, 0x75, 0x99, 0x5A, 0x30, 0x99, 0xFD});
  for (int i = 0; i < 7; ++i) step(*s);
  const std::uint64_t sent_at = s->cycles;
  while (s->serial_out.empty() && s->cycles < sent_at + 1000) ASSERT_EQ(step(*s).event, Event::ok);
  EXPECT_EQ(s->serial_out, "Z");
  EXPECT_GE(s->cycles - sent_at, 158u);
  EXPECT_LE(s->cycles - sent_at, 162u);
  EXPECT_EQ(sfr_of(*s, sfr::T2CON) & 0x80, 0);  // no TF2 as a baud rate generator
}

TEST(Machine, Timer2CapturesOnT2ex) {
  // MOV T2CON,#0Dh (EXEN2, TR2, capture); NOP; then a falling edge on T2EX (P1.1)
  auto s = machine({0x75, 0xC8, 0x0D, 0x00, 0x00, 0x00});
  step(*s);
  step(*s);
  s->pins[1] = 0xFD;
  step(*s);
  EXPECT_TRUE(sfr_of(*s, sfr::T2CON) & 0x40);  // EXF2
  EXPECT_EQ(sfr_of(*s, sfr::RCAP2L), 0x02);  // the count when the edge came: MOV T2CON's second cycle, the NOP
}

TEST(Machine, ReceivedByteSetsRi) {
  // MOV SCON,#50h; MOV TMOD,#20h; MOV TH1,#0FFh; SETB TR1; JNB RI,$; MOV A,SBUF
  auto s = machine({0x75, 0x98, 0x50, 0x75, 0x89, 0x20, 0x75, 0x8D, 0xFF, 0xD2, 0x8E, 0x30, 0x98, 0xFD, 0xE5, 0x99});
  s->serial_in.push_back(0x5A);
  for (int i = 0; i < 400 && s->pc != 0x10; ++i) step(*s);
  EXPECT_EQ(s->pc, 0x10);
  EXPECT_EQ(sfr_of(*s, sfr::ACC), 0x5A);
}

TEST(Disassembler, WritesOperandsAsTheAssemblerReadsThem) {
  auto s = machine({0x75, 0x81, 0x5F, 0x85, 0x30, 0x40, 0x80, 0xFE, 0xB4, 0x0A, 0x00, 0xA5});
  EXPECT_EQ(disassemble(s->code, 0), "MOV 81h,#5Fh");
  EXPECT_EQ(disassemble(s->code, 3), "MOV 40h,30h");
  EXPECT_EQ(disassemble(s->code, 6), "SJMP 0006h");
  EXPECT_EQ(disassemble(s->code, 8), "CJNE A,#0Ah,000Bh");
  EXPECT_EQ(disassemble(s->code, 11), "DB 0A5h");
}

}  // namespace
}  // namespace tarnel::sim
