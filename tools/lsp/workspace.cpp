// The graph kept as the readers of each file, so that the programs that
// read a file, and which of them read one another, are looked up, not
// searched for.
#include "lsp/workspace.h"

#include <algorithm>

namespace tarnel::lsp {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

IncludeGraph::IncludeGraph(const std::map<std::string, std::vector<std::string>>& reads) {
  for (const auto& [program, paths] : reads)
    for (const std::string& path : paths) {
      ++steps_;
      if (path != program) readers_[path].insert(program);
    }
}

bool IncludeGraph::reads(const std::string& program, const std::string& path) const {
  ++steps_;
  if (program == path) return true;
  auto it = readers_.find(path);
  return it != readers_.end() && it->second.count(program) > 0;
}

std::vector<std::string> IncludeGraph::readers_of(const std::string& path) const {
  ++steps_;
  auto it = readers_.find(path);
  if (it == readers_.end()) return {};
  std::vector<std::string> readers(it->second.begin(), it->second.end());
  steps_ += readers.size();
  std::sort(readers.begin(), readers.end());
  return readers;
}

std::string IncludeGraph::main_of(const std::string& path, const std::set<std::string>& preferred) const {
  auto it = readers_.find(path);
  ++steps_;
  if (it == readers_.end() || it->second.empty()) return path;
  const std::unordered_set<std::string>& including = it->second;
  // The outermost: those that no other including program reads.
  std::vector<std::string> outer;
  for (const std::string& candidate : including) {
    bool included = false;
    if (auto readers = readers_.find(candidate); readers != readers_.end())
      for (const std::string& reader : readers->second) {
        ++steps_;
        if (including.count(reader)) {
          included = true;
          break;
        }
      }
    ++steps_;
    if (!included) outer.push_back(candidate);
  }
  if (outer.empty()) outer.assign(including.begin(), including.end());  // they read one another
  std::sort(outer.begin(), outer.end());
  for (const std::string& candidate : outer)
    if (preferred.count(candidate)) return candidate;
  return outer.front();
}

}  // namespace tarnel::lsp
