// Between the instruction handlers and the machine's other parts: internal
// RAM through an address register and the stack, time passing, interrupts.
#pragma once

#include "sim/machine.h"

namespace tarnel::sim {

/// The internal RAM byte an @Ri or the stack reaches; on the 8051 the upper
/// 128 bytes are not there: they read as FFh and take no writes.
inline std::uint8_t read_indirect(const State& s, std::uint8_t address) {
  return (address & 0x80) && s.chip == Chip::i8051 ? 0xFF : s.iram[address];
}
inline void write_indirect(State& s, std::uint8_t address, std::uint8_t value) {
  if (!(address & 0x80) || s.chip != Chip::i8051) s.iram[address] = value;
}

inline void push(State& s, std::uint8_t value) {
  std::uint8_t& sp = s.sfr[sfr::SP - 0x80];
  write_indirect(s, ++sp, value);
}
inline std::uint8_t pop(State& s) {
  std::uint8_t& sp = s.sfr[sfr::SP - 0x80];
  return read_indirect(s, sp--);
}

/// Lets `cycles` machine cycles pass: the pins are sampled, the timers
/// count, the serial port shifts.
void advance(State& s, std::uint32_t cycles);

/// The sources requesting now, a bit each in IE's order (bit 0 INT0 ..
/// bit 4 the serial port; timer 2's is left to interrupt()), as the flags
/// latch them at the end of a machine cycle.
inline std::uint8_t requests(const State& s) {
  const unsigned tcon = s.sfr[sfr::TCON - 0x80];
  const unsigned mask = ((tcon >> 1) & 1) | ((tcon >> 4) & 2) | ((tcon >> 1) & 4) | ((tcon >> 4) & 8) |
                        ((s.sfr[sfr::SCON - 0x80] & 0x03) ? 0x10 : 0);
  return static_cast<std::uint8_t>(mask);
}

/// Enters the interrupt that is due, if any, after an instruction: the
/// hardware's call to its vector. `latched` is requests() as it stood at
/// the end of the cycle before the instruction's last: the flags are
/// latched once a cycle and polled in the cycle after, so a flag set in an
/// instruction's last cycle waits for the next instruction. Timer 2's flags
/// are polled in the cycle that sets them. Returns the machine cycles the
/// call took.
int interrupt(State& s, std::uint8_t latched);

}  // namespace tarnel::sim
