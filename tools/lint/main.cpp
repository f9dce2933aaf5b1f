// tarnel-lint FILE...: assembles each file as tarnel does, without writing
// anything, and prints its errors and the checker's warnings in the form
// editors and CI read. Exit status 1 when any error (or, with --werror,
// any warning) was found, else 0. An include file is checked as part of the
// programs that include it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "check/check.h"
#include "check/programs_named.h"
#include "driver/face.h"
#include "lint/programs.h"

namespace {

constexpr char kUsage[] = "usage: tarnel-lint [--werror] [-C DIR] FILE...\n";
constexpr char kHelp[] =
    "Checks 8051 sources as tarnel assembles them and explains the traps it\n"
    "passes over in silence. Each FILE is assembled as 'tarnel FILE' would\n"
    "(\".a51\" added to a name without a dot, includes read from the current\n"
    "folder); nothing is written. A file that .a51 files of its folder, or\n"
    "of DIR, include (directly or through other includes) is checked as part\n"
    "of each of those programs. Findings are printed as\n"
    "  file:line:column: error: message\n"
    "  file:line:column: warning: message\n"
    "\n"
    "  -C DIR, --directory DIR\n"
    "             read FILE and the includes as tarnel run in DIR would, and\n"
    "             name files from the current folder (DIR/inc/board.inc)\n"
    "  --werror   count warnings as errors\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 1 when an error was found, else 0; 2 for a wrong command line.\n";

namespace fs = std::filesystem;
using tarnel::check::Finding;
using tarnel::check::Severity;

struct Settings {
  bool werror = false;
  std::string directory;  // -C: where names resolve; "" for the current folder
};

std::string located(const std::string& name, const Finding& finding) {
  return tarnel::face::escaped(name) + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
         (finding.severity == Severity::error ? "error" : "warning") + ": " + tarnel::face::escaped(finding.message);
}

// Prints the findings; true when one of them fails the run.
bool print(const std::vector<std::string>& lines, const std::vector<Finding>& findings, const Settings& settings) {
  bool failed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::fputs(lines[i].c_str(), stdout);  // a line holds no NUL: its control characters are escaped
    std::fputc('\n', stdout);
    if (findings[i].severity == Severity::error || settings.werror) failed = true;
  }
  return failed;
}

// A program on its own: every finding, each file named as the assembler
// names it, or with -C by its path from the current folder.
bool lint_program(const std::string& file, const Settings& settings) {
  tarnel::face::Request request = tarnel::face::request_for(file);
  if (!settings.directory.empty()) request.sources.folder = settings.directory;
  request.sources.regular_only = true;
  const tarnel::face::Result result = tarnel::face::assemble(request);
  const std::vector<Finding> findings = tarnel::check::check(result);
  std::vector<std::string> lines;
  const auto& files = result.record.files;
  for (const Finding& finding : findings) {
    const bool known = finding.file >= 0 && finding.file < static_cast<int>(files.size());
    if (settings.directory.empty() || !known)
      lines.push_back(tarnel::check::format(result, finding));
    else
      lines.push_back(located(files[static_cast<std::size_t>(finding.file)].path, finding));
  }
  return print(lines, findings, settings);
}

// An include file: the findings in it of every program that includes it,
// each once, naming the programs that give it when not all of them do;
// false in `found` when no program does.
bool lint_include(const std::string& path, const Settings& settings, tarnel::lint::Programs& programs, bool& found) {
  const std::string folder = settings.directory.empty() ? "." : settings.directory;
  std::string own_folder = fs::path(path).parent_path().string();
  const std::vector<const tarnel::lint::Program*> including =
      programs.including(path, {folder, own_folder.empty() ? "." : own_folder});
  found = !including.empty();
  struct Row {
    Finding finding;
    std::vector<std::string> given;  // the programs that give it
  };
  std::vector<Row> rows;
  std::map<std::tuple<int, int, int, std::string>, std::size_t> seen;
  for (const tarnel::lint::Program* program : including) {
    const std::vector<int> files = tarnel::lint::Programs::files_at(*program, path);
    const std::string& name = program->result.record.files.front().name;
    for (Finding finding : tarnel::check::check(program->result)) {
      if (std::find(files.begin(), files.end(), finding.file) == files.end()) continue;
      const auto key =
          std::make_tuple(finding.line, finding.column, static_cast<int>(finding.severity), finding.message);
      auto [it, fresh] = seen.try_emplace(key, rows.size());
      if (fresh) rows.push_back({std::move(finding), {}});
      std::vector<std::string>& given = rows[it->second].given;
      if (given.empty() || given.back() != name) given.push_back(name);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.finding.line, a.finding.column) < std::tie(b.finding.line, b.finding.column);
  });
  std::vector<Finding> findings;
  for (Row& row : rows) {
    if (row.given.size() < including.size())
      row.finding.message.append(" ").append(tarnel::check::in_programs(row.given));
    findings.push_back(std::move(row.finding));
  }
  std::vector<std::string> lines;
  for (const Finding& finding : findings) lines.push_back(located(path, finding));
  return print(lines, findings, settings);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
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
      settings.werror = true;
    } else if (!options_end && (arg == "-C" || arg == "--directory")) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "tarnel-lint: %s needs a folder\n%s", arg.c_str(), kUsage);
        return 2;
      }
      settings.directory = argv[++i];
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
  if (!settings.directory.empty() && !fs::is_directory(settings.directory)) {
    std::fprintf(stderr, "tarnel-lint: %s is not a folder\n", settings.directory.c_str());
    return 2;
  }
  bool failed = false;
  tarnel::lint::Programs programs;
  for (const std::string& file : files) {
    // A .a51 file is a program; another file is checked as part of the
    // programs that include it, and on its own when none does.
    tarnel::face::Sources sources;
    if (!settings.directory.empty()) sources.folder = settings.directory;
    const std::string name = tarnel::face::resolve(sources, file);
    bool found = false;
    if (!name.ends_with(".a51") && name.find('.', name.rfind('/') + 1) != std::string::npos)
      failed = lint_include(name, settings, programs, found) || failed;
    if (!found) failed = lint_program(file, settings) || failed;
  }
  return failed ? 1 : 0;
}
