// Opens sources by name: in-memory texts laid over the disk, names
// resolving against a current folder as the program's would against its own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "input/source_file.h"

namespace tarnel {

class SourceProvider {
 public:
  /// The disk alone, names as the process's current folder resolves them.
  SourceProvider() = default;
  /// Names resolve against `folder`; a text of `texts` (by path, relative
  /// ones resolving against `folder`) shadows the disk, which is read only
  /// when `disk`, and then only its regular files when `regular_only`. The
  /// texts must outlive the provider.
  SourceProvider(std::string folder, const std::map<std::string, std::string>& texts, bool disk,
                 bool regular_only = false);

  /// The source `name` names, or null when there is none (or it is a folder).
  std::unique_ptr<SourceFile> open(const std::string& name) const;

  /// The in-memory text `name` resolves to, or null.
  const std::string* text(const std::string& name) const;

  /// Where `name` is looked for: joined to the folder and normalised
  /// lexically ("./a/../b.inc" is "b.inc").
  std::string resolve(const std::string& name) const;

 private:
  std::string on_disk(const std::string& name) const;

  std::string folder_;                               // empty: the process's current folder
  std::map<std::string, const std::string*> texts_;  // by resolved path
  bool disk_ = true;
  bool regular_only_ = false;
};

}  // namespace tarnel
