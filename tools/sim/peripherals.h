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

/// Enters the interrupt that is due, if any, after an instruction: the
/// hardware's call to its vector. Returns the machine cycles it took.
int interrupt(State& s);

}  // namespace tarnel::sim
