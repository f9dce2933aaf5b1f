// Which program a file belongs to. The program is assembled from its main
// file: the file itself, unless another .a51 file of the workspace reads
// it, directly or through other includes. What each program reads is what
// its own run opened (the assembler's reading, handed in by the host), so
// the graph is built once and each question costs what it looks at.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnel::lsp {

/// The folder of a path ("/a/b.a51" is "/a").
std::string folder_of(const std::string& path);

class IncludeGraph {
 public:
  /// `reads`: for each of the workspace's programs (by the path of its main
  /// file), the paths of the files its run opened.
  explicit IncludeGraph(const std::map<std::string, std::vector<std::string>>& reads);

  /// True when the run of `program` opened `path` (or `path` is `program`).
  bool reads(const std::string& program, const std::string& path) const;

  /// The main file of `path`: of the workspace's programs that read it and
  /// that no other of those reads, one of those in `preferred` (the files
  /// open in the editor) if any, else the first by path; `path` itself
  /// when none reads it.
  std::string main_of(const std::string& path, const std::set<std::string>& preferred = {}) const;

  /// The workspace's programs other than `path` itself that read `path`,
  /// directly or through other includes, sorted by path.
  std::vector<std::string> readers_of(const std::string& path) const;

  /// The entries the graph has looked at since it was built, building
  /// included: a count of the work done, for the tests.
  std::size_t steps() const { return steps_; }

 private:
  // The programs other than itself that read each path.
  std::unordered_map<std::string, std::unordered_set<std::string>> readers_;
  mutable std::size_t steps_ = 0;
};

}  // namespace tarnel::lsp
