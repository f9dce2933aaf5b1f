// The 8051 and 8052 as a pure machine: a State (registers, RAM, SFRs,
// timers, the serial port's shift state, interrupts) and a step function
// over it. Pins, received bytes and time come in through the caller; bytes
// the serial port sends are left in State::serial_out for the caller.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace tarnel::sim {

enum class Chip : std::uint8_t { i8051, i8052 };

// The SFR addresses the machine gives a meaning to.
namespace sfr {
inline constexpr std::uint8_t P0 = 0x80, SP = 0x81, DPL = 0x82, DPH = 0x83, PCON = 0x87, TCON = 0x88,
                              TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C, TH1 = 0x8D, P1 = 0x90,
                              SCON = 0x98, SBUF = 0x99, P2 = 0xA0, IE = 0xA8, P3 = 0xB0, IP = 0xB8,
                              T2CON = 0xC8, RCAP2L = 0xCA, RCAP2H = 0xCB, TL2 = 0xCC, TH2 = 0xCD,
                              PSW = 0xD0, ACC = 0xE0, B = 0xF0;
}

/// The serial port between instructions: the frames being shifted out and
/// in, counted in ticks of their baud clock (machine cycles in mode 0,
/// oscillator clocks in mode 2, timer overflows in modes 1 and 3).
struct Serial {
  std::uint32_t tx_left = 0;  // ticks until the frame being sent ends; 0: idle
  std::uint8_t tx_byte = 0;   // the byte being sent
  std::uint32_t rx_left = 0;  // ticks until the frame being received ends; 0: idle
  std::uint16_t rx_frame = 0; // the byte being received, bit 8 its ninth bit
};

struct State {
  Chip chip = Chip::i8052;
  std::uint16_t pc = 0;
  std::array<std::uint8_t, 256> iram{};  // 00h..FFh; the 8051 has 00h..7Fh only
  std::array<std::uint8_t, 128> sfr{};   // 80h..FFh, the ports' latches among them
  std::array<std::uint8_t, 65536> code{};
  std::array<std::uint8_t, 65536> xram{};
  /// The levels the outside world drives on the pins of P0..P3 (1: high or
  /// not driven). A port reads as its latch AND its pins.
  std::array<std::uint8_t, 4> pins{0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t sampled_p1 = 0xFF, sampled_p3 = 0xFF;  // pins at the last sample: falling edges
  Serial serial;
  std::uint8_t in_service = 0;  // bit 0: a low-level interrupt is being served, bit 1: a high-level one
  bool hold = false;            // the last instruction was RETI or wrote IE or IP
  std::uint32_t clock_phase = 0;  // oscillator clocks toward serial mode 2's next tick
  std::uint64_t cycles = 0;       // machine cycles since reset
  std::uint64_t steps = 0;        // instructions since reset
  std::deque<std::uint8_t> serial_in;  // bytes still to arrive at the receiver
  std::string serial_out;              // bytes sent, for the caller to take
};

/// What one step did.
enum class Event : std::uint8_t {
  ok,
  error,  // opcode A5h at State::pc; nothing was executed
  halt,   // State::pc is an instruction that jumps to itself while EA is 0; not executed
};

struct StepResult {
  Event event;
  int cycles;  // machine cycles taken, an interrupt's call included
};

/// The state after reset: PC 0, SP 07h, P0..P3 FFh, the rest 0; code,
/// external RAM, the chip and the pins are kept.
void reset(State& state);

/// Executes the instruction at PC, lets the timers, the serial port and the
/// interrupt logic run its cycles, and enters an interrupt if one is due.
StepResult step(State& state);

enum class Stop : std::uint8_t { brk, halt, steps, error };

struct RunResult {
  Stop stop;
  std::uint64_t steps;  // instructions executed by this run
};

/// Steps until PC is at an address of `breaks` (checked before every
/// instruction, the first included), a halt, an error, or `limit`
/// instructions.
RunResult run(State& state, std::span<const std::uint16_t> breaks, std::uint64_t limit);

// The SFRs with their side effects (the one place they live).
std::uint8_t read_sfr(State& state, std::uint8_t address, bool latch = false);
void write_sfr(State& state, std::uint8_t address, std::uint8_t value);

/// True for an instruction at `pc` that jumps to itself (SJMP, AJMP, LJMP).
bool jumps_to_itself(const State& state, std::uint16_t pc);

/// The machine cycles of each opcode (A5h: 1), from the instruction table.
const std::array<std::uint8_t, 256>& cycle_table();

}  // namespace tarnel::sim
