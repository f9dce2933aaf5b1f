// Include lines read as the scanner reads them (a '.' first on its line,
// "include" in lower case, a quoted name), and the programs' reach.
#include "lsp/workspace.h"

#include <algorithm>
#include <filesystem>

#include "lsp/source_text.h"
#include "lsp/source_words.h"

namespace tarnel::lsp {

// Finds the program a file belongs to by following include lines. include_names reads the names
// from a text, and reach() gets such lists through includes_ and follows them from one main file,
// resolving each name against that file's folder. main_of() runs reach() for the other programs
// and picks among those that hit the path. Paths are compared as strings, so callers must pass
// them normalised as resolve_in returns them.
std::vector<std::string> include_names(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find(".include"); at != std::string_view::npos; at = text.find(".include", at + 1)) {
    std::size_t start = at;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
    // Only blanks may stand between the line's start and the dot, which leaves out "x .include"
    // and an include after a ';'.
    if (start > 0 && text[start - 1] != '\n') continue;
    std::size_t i = at + 8;
    if (i < text.size() && is_word_char(text[i])) continue;  // ".includes"
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
    const std::size_t end = text.find(text[i], i + 1);
    // The name ends at the same kind of quote that opened it; an unclosed one gives no name.
    if (end == std::string_view::npos) continue;
    names.emplace_back(text.substr(i + 1, end - i - 1));
  }
  return names;
}

std::string resolve_in(const std::string& folder, const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(folder) / path;
  return path.lexically_normal().string();
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> IncludeGraph::reach(const std::string& main) const {
  const std::string folder = folder_of(main);
  std::vector<std::string> files{main};
  // `files` is both the result and the queue: names found are appended and read in turn, and the
  // search for duplicates ends include cycles. The limit is tested between files, so the last one
  // read may carry the list past 10000.
  for (std::size_t next = 0; next < files.size() && files.size() < 10000; ++next) {
    const std::vector<std::string>* names = includes_(files[next]);
    // A file that cannot be found stays in the result, but nothing is followed from it.
    if (!names) continue;
    for (const std::string& name : *names) {
      std::string path = resolve_in(folder, name);
      if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
    }
  }
  return files;
}

std::string IncludeGraph::main_of(const std::string& path, const std::set<std::string>& preferred) const {
  std::vector<std::string> including;
  std::vector<std::vector<std::string>> reaches;
  for (const std::string& program : programs_) {
    if (program == path) continue;
    std::vector<std::string> files = reach(program);
    // reach() puts the program itself first, so the search starts at the second entry.
    if (std::find(files.begin() + 1, files.end(), path) == files.end()) continue;
    including.push_back(program);
    reaches.push_back(std::move(files));
  }
  if (including.empty()) return path;
  // The outermost: those that no other including file includes.
  std::vector<std::string> outer;
  // If a.a51 includes the path and e.a51 includes a.a51, both are in `including`, but a.a51 is in
  // the reach of e.a51 and only e.a51 is kept.
  for (const std::string& candidate : including) {
    bool included = false;
    for (std::size_t i = 0; i < including.size() && !included; ++i)
      included = including[i] != candidate &&
                 std::find(reaches[i].begin() + 1, reaches[i].end(), candidate) != reaches[i].end();
    if (!included) outer.push_back(candidate);
  }
  if (outer.empty()) outer = including;  // they include one another
  // Sorting makes the answer independent of the order of programs_, also among several preferred
  // files.
  std::sort(outer.begin(), outer.end());
  for (const std::string& candidate : outer)
    if (preferred.count(candidate)) return candidate;
  return outer.front();
}

}  // namespace tarnel::lsp
