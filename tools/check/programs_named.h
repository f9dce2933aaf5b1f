// The words that name the programs a finding of a shared include file
// comes from, when not every program that reads the file gives it: the
// same form in tarnel-lint's lines and the language server's diagnostics.
#pragma once

#include <string>
#include <vector>

namespace tarnel::check {

/// "(in a.a51)", "(in a.a51 and b.a51)", "(in a.a51, b.a51 and c.a51)",
/// past three "(in a.a51, b.a51, c.a51 and 2 more)".
std::string in_programs(const std::vector<std::string>& names);

}  // namespace tarnel::check
