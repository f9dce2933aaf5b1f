// The files a source includes, found from its .include lines, and the
// dependency file that names them for make and Ninja.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::image {

/// The file name of an include statement (`.include "name"` or with
/// apostrophes, after blanks and { } comments at the start of the line), or
/// nothing when `line` is no include statement.
std::optional<std::string> include_name(std::string_view line);

/// Every file that `source` includes, also through included files, each
/// once, in the order met. Include names are taken relative to
/// `folder`, where tarnel runs, as it opens them; each is returned as
/// `folder`/name (a name starting with '/' as it stands). Names of files
/// that cannot be read are left out: an include of one fails the assembly,
/// and its image is made again on the next build anyway.
std::vector<std::string> included_files(const std::string& source, const std::string& folder);

/// The text of a dependency file: `target` depends on each of `files`, and
/// each file is a target of its own without prerequisites, so that a file
/// deleted since does not stop make.
std::string dependency_text(const std::string& target, const std::vector<std::string>& files);

}  // namespace tarnel::image
