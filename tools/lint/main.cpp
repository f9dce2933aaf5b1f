// tarnel-lint FILE...: assembles each file as tarnel does, without writing
// anything, and prints its errors and the checker's warnings in the form
// editors and CI read. Exit status 1 when any error (or, with --werror,
// any warning) was found, else 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "driver/face.h"

namespace {

constexpr char kUsage[] = "usage: tarnel-lint [--werror] FILE...\n";
constexpr char kHelp[] =
    "Checks 8051 sources as tarnel assembles them and explains the traps it\n"
    "passes over in silence. Each FILE is assembled as 'tarnel FILE' would\n"
    "(\".a51\" added to a name without a dot, includes read from the current\n"
    "folder); nothing is written. Findings are printed as\n"
    "  file:line:column: error: message\n"
    "  file:line:column: warning: message\n"
    "\n"
    "  --werror   count warnings as errors\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 1 when an error was found, else 0; 2 for a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  bool werror = false;
  std::vector<std::string> files;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (!options_end && arg == "--version") {
      std::printf("tarnel-lint %s\n", TARNEL_VERSION);
      return 0;
    } else if (!options_end && arg == "--werror") {
      werror = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tarnel-lint: unknown option '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bool failed = false;
  for (const std::string& file : files) {
    tarnel::face::Request request = tarnel::face::request_for(file);
    const tarnel::face::Result result = tarnel::face::assemble(request);
    for (const auto& finding : tarnel::check::check(result)) {
      std::printf("%s\n", tarnel::check::format(result, finding).c_str());
      if (finding.severity == tarnel::check::Severity::error || werror) failed = true;
    }
  }
  return failed ? 1 : 0;
}
