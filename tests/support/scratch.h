// Whole runs of the assembler for the tests: each in a fresh scratch folder
// that holds the run's input files and keeps what the run wrote.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/scanner.h"

namespace tarnel::tests {

/// The bytes of a file exactly as stored; "" when it can't be read.
std::string read_file(const std::filesystem::path& path);

/// The banner every run that gets past its file checks prints first,
/// written out here as the tests expect it, not taken from the program.
inline const std::string kBanner =
    " +--------------------------------+\n"
    " |     51XX Cross-assembler       |\n"
    " |         Version 0.23           |\n"
    " +--------------------------------+\n"
    "   Last modifications - 98.05.03\n";

/// What one run printed and the exit status it returned.
struct RunResult {
  std::string console;
  int status = 0;
};

/// `dir` is the working folder while this lives; the one before is given
/// back afterwards.
class EnteredFolder {
 public:
  explicit EnteredFolder(const std::filesystem::path& dir);
  ~EnteredFolder();
  EnteredFolder(const EnteredFolder&) = delete;
  EnteredFolder& operator=(const EnteredFolder&) = delete;

 private:
  std::filesystem::path home_;
};

/// An empty folder of its own under the temporary folder, removed with all
/// it holds when the object goes. The constructor throws when the folder
/// can't be made, which fails the test at once.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  /// The folder's absolute path.
  const std::filesystem::path& path() const { return path_; }

  /// Writes `bytes` to the file `name` in the folder, replacing what it held.
  void write(const std::filesystem::path& name, std::string_view bytes) const;
  /// The bytes of the file `name` in the folder; "" when it can't be read.
  std::string read(const std::filesystem::path& name) const;

  /// Runs the assembler in-process as `tarnel args...` with the folder as the
  /// working folder, which is given back afterwards; `paths` tells the
  /// scanner how to take its tokens, `pass_two` how pass 2 takes them.
  RunResult run(const std::vector<std::string>& args, ScanPaths paths = ScanPaths::kInPlace,
                PassTwo pass_two = PassTwo::kReplay) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tarnel::tests
