// libFuzzer target: the machine on random code with random pins and
// serial input. The input's first byte picks the chip and how often the
// pins change; the next 16 are the pin levels P1 and P3 take in turn; the
// rest, up to "\n%%\n", is the code from 0000h, and after it the bytes
// that arrive at the serial receiver. The same input, as text, is also read
// as Intel HEX. A run fails when it crashes, hangs, trips a sanitizer, or
// breaks one of the machine's rules: P is the parity of A after every
// instruction, the cycles add up, an error or a halt changes nothing.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "sim/disassemble.h"
#include "sim/intel_hex.h"
#include "sim/machine.h"

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
constexpr int kSteps = 20000;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnel::sim;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    auto code = std::make_unique<std::array<std::uint8_t, 65536>>();
    const HexResult hex = read_intel_hex(input, *code);
    check(hex.bytes <= 65536);
  }
  if (size < 17) return 0;
  auto s = std::make_unique<State>();
  s->chip = data[0] & 1 ? Chip::i8051 : Chip::i8052;
  const int period = 1 + (data[0] >> 1);
  const std::uint8_t* pins = data + 1;
  std::string_view rest = input.substr(17);
  const std::size_t split = rest.find(kSeparator);
  const std::string_view code = rest.substr(0, split);
  const std::string_view serial = split == std::string_view::npos ? std::string_view{} : rest.substr(split + kSeparator.size());
  s->code.fill(0xFF);
  for (std::size_t i = 0; i < code.size() && i < s->code.size(); ++i) s->code[i] = static_cast<std::uint8_t>(code[i]);
  reset(*s);
  s->serial_in.assign(serial.begin(), serial.end());
  for (int i = 0; i < kSteps; ++i) {
    if (i % period == 0) {
      const int k = (i / period) % 8;
      s->pins[1] = pins[2 * k];
      s->pins[3] = pins[2 * k + 1];
    }
    (void)disassemble(s->code, s->pc);
    const std::uint64_t cycles = s->cycles, steps = s->steps;
    const std::uint16_t pc = s->pc;
    const StepResult result = step(*s);
    if (result.event != Event::ok) {
      check(s->pc == pc && s->cycles == cycles && s->steps == steps);
      break;
    }
    check(result.cycles >= 1 && result.cycles <= 6);
    check(s->cycles == cycles + static_cast<std::uint64_t>(result.cycles) && s->steps == steps + 1);
    const std::uint8_t a = s->sfr[sfr::ACC - 0x80];
    check((s->sfr[sfr::PSW - 0x80] & 1) == __builtin_parity(a));
    check(s->in_service <= 3);
    if (s->serial_out.size() > 4096) s->serial_out.clear();
  }
  return 0;
}
