// Whole sessions with the server in this process: random steps from fixed
// seeds, each a few hundred messages, every answer and publication checked
// by the session model.
#include <gtest/gtest.h>

#include <random>

#include "lsp/test/session_model.h"

namespace tarnel::lsp {
namespace {

class Sessions : public ::testing::TestWithParam<unsigned> {};

TEST_P(Sessions, AnswerEveryRequestFromItsTextAndPublishEachVersionFromItsOwn) {
  std::mt19937 generator(GetParam());
  const auto faults = testing::run_session_in_process(
      [&](std::uint32_t n) { return static_cast<std::uint32_t>(generator() % n); }, 400);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Lsp, Sessions, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace tarnel::lsp
