// Which program a file belongs to. The program is assembled from its main
// file: the file itself, unless another .a51 file of the workspace includes
// it, directly or through other includes (a name in an .include resolves
// against the main file's folder, as the command line run there resolves
// it). The includes are read from the files' texts, which the host hands in.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::lsp {

/// The file names of the .include lines of a raw text, in order.
std::vector<std::string> include_names(std::string_view text);

/// `name` resolved against `folder` and normalised, as an .include in a
/// program whose main file is in `folder` names it.
std::string resolve_in(const std::string& folder, const std::string& name);

/// The folder of a path ("/a/b.a51" is "/a").
std::string folder_of(const std::string& path);

class IncludeGraph {
 public:
  /// The include names of the file at a path; null when there is no such file.
  using Includes = std::function<const std::vector<std::string>*(const std::string& path)>;

  IncludeGraph(std::vector<std::string> programs, Includes includes)
      : programs_(std::move(programs)), includes_(std::move(includes)) {}

  /// Every file that the program of main file `main` reads, `main` first.
  std::vector<std::string> reach(const std::string& main) const;

  /// The main file of `path`: of the workspace's .a51 files that include it
  /// and that no other includes, one of those in `preferred` (the files
  /// open in the editor) if any, else the first by path; `path` itself when
  /// none includes it.
  std::string main_of(const std::string& path, const std::set<std::string>& preferred = {}) const;

 private:
  std::vector<std::string> programs_;  // the workspace's .a51 files
  Includes includes_;
};

}  // namespace tarnel::lsp
