// The machine's state at a stop as one JSON object: the stop's reason, PC,
// the counts, internal RAM, SFRs, external RAM and the bytes sent.
#pragma once

#include <string>
#include <string_view>

#include "sim/machine.h"

namespace tarnel::sim {

/// {"reason": ..., "pc": N, "steps": N, "cycles": N, "iram": "...", "sfr": "...",
///  "xram": "...", "serial": "..."}: lower-case hexadecimal, decimal numbers.
std::string dump_json(const State& state, std::string_view reason, std::string_view serial);

}  // namespace tarnel::sim
