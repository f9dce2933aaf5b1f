// The names of the three files, derived from the command line's file name.
#pragma once

#include <string>

namespace tarnel {

/// The source name: `name` with ".a51" added when its file name (the part
/// after the last '/') has no dot.
std::string source_name(const std::string& name);

/// `name` cut before the first dot of its file name, followed by `extension`.
std::string output_name(const std::string& name, const char* extension);

}  // namespace tarnel
