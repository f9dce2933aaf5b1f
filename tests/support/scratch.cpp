/*
 * Gives each test a temporary folder of its own and runs the assembler in it, inside the test
 * process. The constructor makes the folder and the destructor removes it with its contents. A run
 * enters the folder, calls tarnel_main and returns its status and console text. The working
 * directory belongs to the whole process, so runs can't overlap on several threads.
 */
#include "support/scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "driver/assembler.h"

namespace fs = std::filesystem;

namespace tarnel::tests {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "tarnel-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

void ScratchFolder::write(const fs::path& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("can't write " + (path_ / name).string());
}

std::string ScratchFolder::read(const fs::path& name) const { return read_file(path_ / name); }

// The old directory is saved before the change, for the destructor to restore.
EnteredFolder::EnteredFolder(const fs::path& dir) : home_(fs::current_path()) { fs::current_path(dir); }

EnteredFolder::~EnteredFolder() {
  std::error_code ignored;
  fs::current_path(home_, ignored);
}

RunResult ScratchFolder::run(const std::vector<std::string>& args, ScanPaths paths, PassTwo pass_two) const {
  // The pointers borrow from args, which outlives the call.
  std::vector<const char*> argv{"tarnel"};
  for (const auto& a : args) argv.push_back(a.c_str());
  RunResult result;
  Console console;
  {
    // The block ends the stay in the folder, even if tarnel_main throws.
    const EnteredFolder entered(path_);
    result.status = tarnel_main(static_cast<int>(argv.size()), argv.data(), console, paths, pass_two);
  }
  result.console = console.text();
  return result;
}

}  // namespace tarnel::tests
