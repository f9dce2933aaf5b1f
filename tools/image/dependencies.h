// The files an assembly read, from the record of its run, and the
// dependency file that names them for make and Ninja.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/face.h"

namespace tarnel::image {

/// Every file the run included and opened, also through included files,
/// each path once (names that resolve to one path count once), in the order
/// first met: its path as the run resolved it (File::path). An include that could not be opened is left out: it
/// failed the assembly.
std::vector<std::string> included_files(const face::Record& record);

/// The text of a dependency file: `target` depends on each of `files`, and
/// each file is a target of its own without prerequisites, so that a file
/// deleted since does not stop make.
struct DependencyText {
  std::string text;
  /// The first name a dependency file cannot hold (a control character in
  /// it: make would read a newline as the end of the rule); `text` is empty then.
  std::optional<std::string> unwritable;
};
DependencyText dependency_text(const std::string& target, const std::vector<std::string>& files);

/// `text` with its control characters written as escapes (\n, \t, \r, \xHH),
/// so that a name or a line from a source prints as one line of its own.
std::string printable(std::string_view text);

}  // namespace tarnel::image
