// libFuzzer target: one input is the choices of a whole editor session with
// the language server in this process (the session model's opens, edits,
// closes and requests, pipelined, with bad frames among them), a byte or
// more a choice; past the input's end the choices come from a generator
// seeded with the input, so that a short input still makes a long and
// varied session. A session fails
// when it crashes, trips a sanitizer, or the model finds an answer that
// does not fit the texts of its request, a publication that does not fit
// the version it names, a request answered other than once, or work left
// undone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "lsp/test/session_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  std::minstd_rand generator(seed | 1);
  const auto choose = [&](std::uint32_t n) -> std::uint32_t {
    if (at >= size) return static_cast<std::uint32_t>(generator() % n);
    std::uint32_t value = 0;
    for (std::uint32_t range = 1; range < n && at < size; range <<= 8) value = value << 8 | data[at++];
    return value % n;
  };
  const auto faults = tarnel::lsp::testing::run_session_in_process(choose, 200);
  for (const std::string& fault : faults) std::fprintf(stderr, "fuzz_lsp_session: %.800s\n", fault.c_str());
  if (!faults.empty()) std::abort();
  return 0;
}
