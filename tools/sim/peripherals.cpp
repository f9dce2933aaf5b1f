// The SFRs' side effects, the timers, the serial port and the interrupt
// logic: what happens between and around the instructions.
#include "sim/peripherals.h"

namespace tarnel::sim {
namespace {

std::uint8_t& at(State& s, std::uint8_t address) { return s.sfr[address - 0x80]; }

constexpr std::uint8_t TF1 = 0x80, TR1 = 0x40, TF0 = 0x20, TR0 = 0x10, IE1 = 0x08, IT1 = 0x04, IE0 = 0x02,
                       IT0 = 0x01;
constexpr std::uint8_t RI = 0x01, TI = 0x02, RB8 = 0x04, REN = 0x10, SM2 = 0x20;
constexpr std::uint8_t TF2 = 0x80, EXF2 = 0x40, RCLK = 0x20, TCLK = 0x10, EXEN2 = 0x08, TR2 = 0x04, CT2 = 0x02,
                       CPRL2 = 0x01;
constexpr std::uint8_t SMOD = 0x80;

bool has_timer2(const State& s) { return s.chip == Chip::i8052; }

int serial_mode(State& s) { return at(s, sfr::SCON) >> 6; }

/// Bits in a frame of the mode, start and stop bits included.
std::uint32_t frame_bits(int mode) { return mode == 0 ? 8 : mode == 1 ? 10 : 11; }

/// Ticks of the baud clock a frame takes; `timer2` when timer 2 clocks it.
std::uint32_t frame_ticks(State& s, bool timer2) {
  const int mode = serial_mode(s);
  const bool smod = at(s, sfr::PCON) & SMOD;
  const std::uint32_t bits = frame_bits(mode);
  if (mode == 0) return bits;                  // machine cycles
  if (mode == 2) return bits * (smod ? 32 : 64);  // oscillator clocks
  if (timer2) return bits * 16;                // timer 2 overflows
  return bits * (smod ? 16 : 32);              // timer 1 overflows
}

bool tx_on_timer2(State& s) { return has_timer2(s) && (at(s, sfr::T2CON) & TCLK); }
bool rx_on_timer2(State& s) { return has_timer2(s) && (at(s, sfr::T2CON) & RCLK); }

void start_receiving(State& s) {
  if (s.serial.rx_left || s.serial_in.empty()) return;
  const std::uint8_t scon = at(s, sfr::SCON);
  if (!(scon & REN) || (scon & RI)) return;  // the next byte waits until the program can take it
  s.serial.rx_frame = static_cast<std::uint16_t>(s.serial_in.front() | 0x100);  // ninth or stop bit 1
  s.serial_in.pop_front();
  s.serial.rx_left = frame_ticks(s, rx_on_timer2(s));
}

void end_receiving(State& s) {
  std::uint8_t& scon = at(s, sfr::SCON);
  const int mode = scon >> 6;
  const bool ninth = s.serial.rx_frame & 0x100;
  if (mode != 0 && (scon & SM2) && !ninth) return;  // multiprocessor mode: the frame is not for us
  at(s, sfr::SBUF) = static_cast<std::uint8_t>(s.serial.rx_frame);
  if (mode != 0) scon = static_cast<std::uint8_t>(ninth ? scon | RB8 : scon & ~RB8);
  scon |= RI;
}

/// Moves the frames on by `ticks` of the clock `kind` (0: machine cycles,
/// 1: oscillator clocks, 2: timer 1 overflows, 3: timer 2 overflows).
void serial_ticks(State& s, int kind, std::uint32_t ticks) {
  if (!ticks) return;
  const int mode = serial_mode(s);
  const int tx_kind = mode == 0 ? 0 : mode == 2 ? 1 : tx_on_timer2(s) ? 3 : 2;
  const int rx_kind = mode == 0 ? 0 : mode == 2 ? 1 : rx_on_timer2(s) ? 3 : 2;
  if (s.serial.tx_left && kind == tx_kind) {
    if (s.serial.tx_left > ticks) {
      s.serial.tx_left -= ticks;
    } else {
      s.serial.tx_left = 0;
      s.serial_out.push_back(static_cast<char>(s.serial.tx_byte));
      at(s, sfr::SCON) |= TI;
    }
  }
  if (s.serial.rx_left && kind == rx_kind) {
    if (s.serial.rx_left > ticks) {
      s.serial.rx_left -= ticks;
    } else {
      s.serial.rx_left = 0;
      end_receiving(s);
    }
  }
}

/// Counts an 8-bit timer `count` times, reloading from `reload` when it is
/// given; returns the overflows.
std::uint32_t count8(std::uint8_t& tl, std::uint32_t count, const std::uint8_t* reload) {
  std::uint32_t overflows = 0;
  while (count) {
    const std::uint32_t room = 256u - tl;
    if (count < room) {
      tl = static_cast<std::uint8_t>(tl + count);
      break;
    }
    count -= room;
    ++overflows;
    tl = reload ? *reload : 0;
  }
  return overflows;
}

/// Counts timer 0 or 1 (`n`) in its mode 0, 1 or 2; returns the overflows.
[[gnu::always_inline]] inline std::uint32_t count_timer(State& s, int n, std::uint32_t count) {
  std::uint8_t& tl = at(s, n ? sfr::TL1 : sfr::TL0);
  std::uint8_t& th = at(s, n ? sfr::TH1 : sfr::TH0);
  const int mode = (at(s, sfr::TMOD) >> (n * 4)) & 3;
  if (mode == 2) return count8(tl, count, &th);
  const std::uint32_t bits = mode == 0 ? 13 : 16;
  std::uint32_t value = mode == 0 ? (std::uint32_t{th} << 5 | (tl & 0x1F)) : (std::uint32_t{th} << 8 | tl);
  value += count;
  const std::uint32_t overflows = value >> bits;
  value &= (1u << bits) - 1;
  if (mode == 0) {
    th = static_cast<std::uint8_t>(value >> 5);
    tl = static_cast<std::uint8_t>((tl & 0xE0) | (value & 0x1F));
  } else {
    th = static_cast<std::uint8_t>(value >> 8);
    tl = static_cast<std::uint8_t>(value);
  }
  return overflows;
}

/// Whether timer 0 or 1 counts now: TRn, and with GATE the INTn pin high.
bool timer_runs(State& s, int n) {
  const std::uint8_t tmod = at(s, sfr::TMOD) >> (n * 4);
  if (!(at(s, sfr::TCON) & (n ? TR1 : TR0))) return false;
  if (!(tmod & 0x08)) return true;
  return (read_sfr(s, sfr::P3) >> (n ? 3 : 2)) & 1;
}

/// Timers 0 and 1 for `cycles` machine cycles, `edges0` and `edges1`
/// falling edges on T0 and T1.
[[gnu::always_inline]] inline void timers01(State& s, std::uint32_t cycles, std::uint32_t edges0, std::uint32_t edges1) {
  const std::uint8_t tmod = at(s, sfr::TMOD);
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  std::uint8_t& tcon = at(s, sfr::TCON);
  if (timer_runs(s, 0)) {
    const std::uint32_t count = (tmod & 0x04) ? edges0 : cycles;
    const std::uint32_t overflows =
        mode0 == 3 ? count8(at(s, sfr::TL0), count, nullptr) : count_timer(s, 0, count);
    if (overflows) tcon |= TF0;
  }
  if (mode0 == 3 && (tcon & TR1)) {  // TH0, an 8-bit timer on TR1 and TF1
    if (count8(at(s, sfr::TH0), cycles, nullptr)) tcon |= TF1;
  }
  if (mode1 == 3) return;  // timer 1 holds its count
  // With timer 0 in mode 3, timer 1 runs for the serial port alone, TR1 and
  // TF1 being timer 0's.
  const bool runs = mode0 == 3 ? true : timer_runs(s, 1);
  if (!runs) return;
  const std::uint32_t overflows = count_timer(s, 1, (tmod & 0x40) ? edges1 : cycles);
  if (!overflows) return;
  if (mode0 != 3) tcon |= TF1;
  serial_ticks(s, 2, overflows);
}

/// Timer 2 for `cycles` machine cycles, `edges` falling edges on T2 and
/// `ex_edges` on T2EX.
void timer2(State& s, std::uint32_t cycles, std::uint32_t edges, std::uint32_t ex_edges) {
  std::uint8_t& con = at(s, sfr::T2CON);
  std::uint8_t& tl = at(s, sfr::TL2);
  std::uint8_t& th = at(s, sfr::TH2);
  const bool baud = con & (RCLK | TCLK);
  const auto reload = [&] {
    tl = at(s, sfr::RCAP2L);
    th = at(s, sfr::RCAP2H);
  };
  if (ex_edges && (con & EXEN2)) {
    con |= EXF2;
    if (!baud) {
      if (con & CPRL2) {
        at(s, sfr::RCAP2L) = tl;
        at(s, sfr::RCAP2H) = th;
      } else {
        reload();
      }
    }
  }
  if (!(con & TR2)) return;
  // As a baud rate generator the timer counts oscillator clocks halved.
  std::uint32_t count = (con & CT2) ? edges : baud ? cycles * 6 : cycles;
  std::uint32_t overflows = 0;
  while (count) {
    const std::uint32_t value = std::uint32_t{th} << 8 | tl;
    const std::uint32_t room = 0x10000u - value;
    if (count < room) {
      th = static_cast<std::uint8_t>((value + count) >> 8);
      tl = static_cast<std::uint8_t>(value + count);
      break;
    }
    count -= room;
    ++overflows;
    if (baud || !(con & CPRL2)) {
      reload();
    } else {
      tl = th = 0;
    }
  }
  if (!overflows) return;
  if (!baud) con |= TF2;
  serial_ticks(s, 3, overflows);
}

/// The external interrupt pins: a falling edge (ITn 1) or a low level
/// (ITn 0) requests the interrupt.
[[gnu::always_inline]] inline void external_interrupts(State& s, std::uint8_t p3, std::uint8_t fell) {
  std::uint8_t& tcon = at(s, sfr::TCON);
  if (tcon & IT0) {
    if (fell & 0x04) tcon |= IE0;
  } else {
    tcon = static_cast<std::uint8_t>((p3 & 0x04) ? tcon & ~IE0 : tcon | IE0);
  }
  if (tcon & IT1) {
    if (fell & 0x08) tcon |= IE1;
  } else {
    tcon = static_cast<std::uint8_t>((p3 & 0x08) ? tcon & ~IE1 : tcon | IE1);
  }
}

struct Source {
  std::uint8_t enable;  // its bit in IE and IP
  std::uint16_t vector;
};
// In polling order.
constexpr Source kSources[] = {
    {0x01, 0x0003}, {0x02, 0x000B}, {0x04, 0x0013}, {0x08, 0x001B}, {0x10, 0x0023}, {0x20, 0x002B},
};

bool requested(State& s, int source) {
  const std::uint8_t tcon = at(s, sfr::TCON);
  switch (source) {
    case 0: return tcon & IE0;
    case 1: return tcon & TF0;
    case 2: return tcon & IE1;
    case 3: return tcon & TF1;
    case 4: return at(s, sfr::SCON) & (RI | TI);
    default: return has_timer2(s) && (at(s, sfr::T2CON) & (TF2 | EXF2));
  }
}

/// Clears the flag that the hardware clears when it vectors.
void acknowledge(State& s, int source) {
  std::uint8_t& tcon = at(s, sfr::TCON);
  if (source == 0 && (tcon & IT0)) tcon &= static_cast<std::uint8_t>(~IE0);
  if (source == 1) tcon &= static_cast<std::uint8_t>(~TF0);
  if (source == 2 && (tcon & IT1)) tcon &= static_cast<std::uint8_t>(~IE1);
  if (source == 3) tcon &= static_cast<std::uint8_t>(~TF1);
}

}  // namespace

std::uint8_t read_sfr(State& s, std::uint8_t address, bool latch) {
  switch (address) {
    case sfr::P0: case sfr::P1: case sfr::P2: case sfr::P3: {
      const std::uint8_t value = at(s, address);
      return latch ? value : static_cast<std::uint8_t>(value & s.pins[(address >> 4) & 3]);
    }
    default: return at(s, address);
  }
}

void write_sfr(State& s, std::uint8_t address, std::uint8_t value) {
  switch (address) {
    case sfr::SBUF:
      s.serial.tx_byte = value;
      s.serial.tx_left = frame_ticks(s, tx_on_timer2(s));
      return;  // SBUF reads the receiver's byte
    case sfr::IE: case sfr::IP:
      s.hold = true;
      break;
    default: break;
  }
  at(s, address) = value;
}

void advance(State& s, std::uint32_t cycles) {
  s.cycles += cycles;
  const auto p1 = static_cast<std::uint8_t>(at(s, sfr::P1) & s.pins[1]);
  const auto p3 = static_cast<std::uint8_t>(at(s, sfr::P3) & s.pins[3]);
  const auto fell1 = static_cast<std::uint8_t>(s.sampled_p1 & ~p1);
  const auto fell3 = static_cast<std::uint8_t>(s.sampled_p3 & ~p3);
  s.sampled_p1 = p1;
  s.sampled_p3 = p3;
  // Level-activated flags follow their pins; edges set theirs.
  if ((~at(s, sfr::TCON) & (IT0 | IT1)) || (fell3 & 0x0C)) external_interrupts(s, p3, fell3);
  // A timer that neither runs nor counts for the serial port (timer 0 in
  // mode 3 lends TR1 to TH0 and leaves timer 1 running) has nothing to do.
  if ((at(s, sfr::TCON) & (TR0 | TR1)) || (at(s, sfr::TMOD) & 0x03) == 0x03)
    timers01(s, cycles, (fell3 >> 4) & 1, (fell3 >> 5) & 1);
  if (has_timer2(s) && (at(s, sfr::T2CON) & (TR2 | EXEN2))) timer2(s, cycles, fell1 & 1, (fell1 >> 1) & 1);
  if (s.serial.tx_left || s.serial.rx_left || ((at(s, sfr::SCON) & REN) && !s.serial_in.empty())) {
    serial_ticks(s, 0, cycles);
    s.clock_phase += cycles * 12;
    serial_ticks(s, 1, s.clock_phase);
    s.clock_phase = 0;
    start_receiving(s);
  }
}

int interrupt(State& s, std::uint8_t latched) {
  const std::uint8_t ie = at(s, sfr::IE);
  if (!(ie & 0x80) || s.hold) return 0;
  // Timer 2's flags count as they are now.
  latched = static_cast<std::uint8_t>((latched & 0x1F) | (requested(s, 5) ? 0x20 : 0));
  const std::uint8_t ip = at(s, sfr::IP);
  for (int level = 1; level >= 0; --level) {
    // A level being served masks itself and the level below it.
    if (s.in_service >= (level ? 2 : 1)) return 0;
    for (int i = 0; i < 6; ++i) {
      const Source& source = kSources[i];
      if (!(ie & source.enable) || bool(ip & source.enable) != bool(level)) continue;
      if (!(latched & source.enable)) continue;
      acknowledge(s, i);
      s.in_service |= level ? 2 : 1;
      push(s, static_cast<std::uint8_t>(s.pc));
      push(s, static_cast<std::uint8_t>(s.pc >> 8));
      s.pc = source.vector;
      advance(s, 2);
      return 2;
    }
  }
  return 0;
}

}  // namespace tarnel::sim
