// The programs that an include file belongs to: the .a51 files of a few
// folders whose runs include it, directly or through other includes, as
// the assembler's own record of each run shows it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/face.h"

namespace tarnel::lint {

/// One .a51 file assembled in its folder, its record kept, nothing written.
struct Program {
  face::Sources sources;
  face::Result result;
};

/// Runs each .a51 file of a folder once, however many include files ask.
class Programs {
 public:
  /// The programs of `folders` (each folder once) whose runs opened the file
  /// at `path` as an include; in folder order, then by file name.
  std::vector<const Program*> including(const std::string& path, const std::vector<std::string>& folders);

  /// The indexes of the files of `program`'s record that are `path`.
  static std::vector<int> files_at(const Program& program, const std::string& path);

 private:
  const std::vector<std::unique_ptr<Program>>& of_folder(const std::string& folder);
  std::map<std::string, std::vector<std::unique_ptr<Program>>> folders_;
};

}  // namespace tarnel::lint
