// The state dump in JSON.
#include "sim/dump.h"

namespace tarnel::sim {
namespace {

// Writes a machine state as one JSON line by appending to a single string: dump_json lays down the
// keys and hex fills in the arrays, two digits a byte.
template <typename Bytes>
void hex(std::string& out, const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (auto b : bytes) {
    // Serial bytes arrive as char, which may be signed; unconverted, 80h and up would index before
    // kDigits.
    const auto byte = static_cast<unsigned char>(b);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
}

}  // namespace

std::string dump_json(const State& s, std::string_view reason, std::string_view serial) {
  std::string out;
  out.reserve(140000);
  out += "{\"reason\": \"" + std::string(reason) + "\", \"pc\": " + std::to_string(s.pc) +
         ", \"steps\": " + std::to_string(s.steps) + ", \"cycles\": " + std::to_string(s.cycles) + ", \"iram\": \"";
  hex(out, s.iram);
  out += "\", \"sfr\": \"";
  hex(out, s.sfr);
  out += "\", \"xram\": \"";
  hex(out, s.xram);
  out += "\", \"serial\": \"";
  hex(out, serial);
  out += "\"}\n";
  return out;
}

}  // namespace tarnel::sim
