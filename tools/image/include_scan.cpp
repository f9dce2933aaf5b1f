// Include statements are found line by line, as the line reader serves them;
// what EQU substitution would make of a name is not followed.
#include "image/include_scan.h"

#include <fstream>
#include <iterator>
#include <set>

namespace tarnel::image {
namespace {

std::optional<std::string> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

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

std::optional<std::string> include_name(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '{') {
      std::size_t close = line.find('}', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
    } else {
      break;
    }
  }
  constexpr std::string_view kDirective = ".include";
  if (line.substr(i, kDirective.size()) != kDirective) return std::nullopt;
  i += kDirective.size();
  if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '\'') return std::nullopt;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || (line[i] != '"' && line[i] != '\'')) return std::nullopt;
  std::size_t close = line.find(line[i], i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(i + 1, close - i - 1));
}

std::vector<std::string> included_files(const std::string& source, const std::string& folder) {
  std::vector<std::string> found;
  std::set<std::string> seen{source};
  std::vector<std::string> pending{source};  // files still to be read, the next at the back
  while (!pending.empty()) {
    std::string file = pending.back();
    pending.pop_back();
    std::optional<std::string> text = read_file(file);
    if (!text) continue;
    std::vector<std::string> inner;
    std::size_t pos = 0;
    while (pos < text->size()) {
      std::size_t newline = text->find('\n', pos);
      if (newline == std::string::npos) newline = text->size();
      std::optional<std::string> name = include_name(std::string_view(*text).substr(pos, newline - pos));
      pos = newline + 1;
      if (!name || name->empty()) continue;
      std::string path = name->front() == '/' || folder.empty() ? *name : folder + "/" + *name;
      if (!seen.insert(path).second) continue;
      if (!std::ifstream(path)) continue;
      found.push_back(path);
      inner.push_back(path);
    }
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  return found;
}

std::string dependency_text(const std::string& target, const std::vector<std::string>& files) {
  std::string text = escaped(target) + ":";
  for (const std::string& file : files) {
    text += " \\\n  ";
    text += escaped(file);
  }
  text += "\n";
  for (const std::string& file : files) {
    text += "\n";
    text += escaped(file);
    text += ":\n";
  }
  return text;
}

}  // namespace tarnel::image
