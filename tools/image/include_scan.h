// The files a source includes, found from its .include lines, and the
// dependency file that names them for make and Ninja.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::image {

/// The file name of an include statement (`.include "name"` or with
/// apostrophes) that starts `line` after blanks and { } comments, or follows
/// its first '}' (the end of a comment begun on an earlier line); blanks and
/// { } comments may stand between `.include` and the name. Nothing when
/// `line` holds no such statement.
std::optional<std::string> include_name(std::string_view line);

/// Every file that `source` includes, also through included files, each
/// once, in the order met. A { } comment that begins a line may go on over
/// lines, up to `.include` or between it and the name. Include names are taken relative to
/// `folder`, where tarnel runs, as it opens them; each is returned as
/// `folder`/name (a name starting with '/' as it stands). Names of files
/// that cannot be read are left out: an include of one fails the assembly,
/// and its image is made again on the next build anyway.
std::vector<std::string> included_files(const std::string& source, const std::string& folder);

/// The text of a dependency file: `target` depends on each of `files`, and
/// each file is a target of its own without prerequisites, so that a file
/// deleted since does not stop make.
std::string dependency_text(const std::string& target, const std::vector<std::string>& files);

/// The whole content of the file `name`, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& name);

}  // namespace tarnel::image
