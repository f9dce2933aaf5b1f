// Included files taken from the record's include statements in reading
// order; names spelled as make and Ninja read them.
#include "image/dependencies.h"

#include <cstdio>
#include <set>

namespace tarnel::image {
namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A path as make and Ninja read it in a dependency file.
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> included_files(const face::Record& record) {
  std::vector<std::string> found;
  std::set<std::string> seen;  // two names ("a.inc", "./a.inc") may resolve to one path
  for (const face::Include& include : record.includes) {
    const int file = include.target_file;
    if (file < 0 || file >= static_cast<int>(record.files.size())) continue;
    const std::string& path = record.files[static_cast<std::size_t>(file)].path;
    if (seen.insert(path).second) found.push_back(path);
  }
  return found;
}

DependencyText dependency_text(const std::string& target, const std::vector<std::string>& files) {
  DependencyText result;
  auto unwritable = [](const std::string& name) {
    for (char c : name)
      if (is_control(c)) return true;
    return false;
  };
  if (unwritable(target)) result.unwritable = target;
  for (const std::string& file : files)
    if (!result.unwritable && unwritable(file)) result.unwritable = file;
  if (result.unwritable) return result;
  result.text = escaped(target) + ":";
  for (const std::string& file : files) {
    result.text += " \\\n  ";
    result.text += escaped(file);
  }
  result.text += "\n";
  for (const std::string& file : files) {
    result.text += "\n";
    result.text += escaped(file);
    result.text += ":\n";
  }
  return result;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!is_control(c)) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

}  // namespace tarnel::image
