// The server against tarnel-lint: a program's files opened in the server
// (in the order given, then in the reverse order) get, file by file, the
// findings the checker gives for the program's run (line, column,
// severity, message). Over the golden cases, the checker's cases, and the
// sources that once set them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/check.h"
#include "driver/face.h"
#include "lsp/session.h"
#include "lsp/uri.h"
#include "support/golden_cases.h"
#include "support/scratch.h"

namespace tarnel::lsp {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::Session;

// "LINE:COLUMN: severity: message" lines of one file, in order.
using Findings = std::vector<std::string>;

std::string finding_line(int line, int column, bool error, const std::string& message) {
  return std::to_string(line) + ":" + std::to_string(column) + ": " + (error ? "error" : "warning") + ": " + message;
}

// The checker's run of `main` in `folder`, as tarnel-lint makes it (the
// tools read regular files only): the findings of each file it read. A
// finding the record places after the last line of its file (an include
// cut by the end of the file) is shown by the server on the last line.
std::map<std::string, Findings> lint(const fs::path& folder, const std::string& main) {
  face::Request request = face::request_for(main);
  request.sources.folder = folder.string();
  request.sources.regular_only = true;
  const face::Result result = face::assemble(request);
  std::map<std::string, Findings> by_path;
  for (const face::File& file : result.record.files) by_path[file.path];
  for (const check::Finding& finding : check::check(result, request.sources)) {
    const std::string& path = result.record.files[static_cast<std::size_t>(finding.file)].path;
    const std::string text = face::read_source(request.sources, path).value_or("");
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    by_path[path].push_back(finding_line(std::min(finding.line, lines), finding.column,
                                         finding.severity == check::Severity::error, finding.message));
  }
  return by_path;
}

// A text a client can send as it stands: JSON strings are UTF-8.
bool sendable(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

Findings findings_of(const json& published) {
  Findings findings;
  for (const json& d : published["diagnostics"])
    findings.push_back(finding_line(d["range"]["start"]["line"].get<int>() + 1,
                                    d["range"]["start"]["character"].get<int>() + 1, d["severity"] == 1,
                                    d["message"].get<std::string>()));
  return findings;
}

std::string read_text(const fs::path& path) { return tests::read_file(path); }

// Opens `order` (paths) in a server rooted at `folder` and compares what it
// publishes for each with `expected`. `main_option`: the path given as the
// main file, or "" for the server's own choice; `disk`: the server reads the
// disk too, else the open documents alone.
void expect_agreement(const fs::path& folder, const std::vector<std::string>& order,
                      const std::map<std::string, Findings>& expected, const std::string& main_option, bool disk) {
  Session s({disk});
  json params = {{"rootUri", uri_of_path(folder.string())},
                 {"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}};
  if (!main_option.empty()) params["initializationOptions"] = {{"mainFile", main_option}};
  s.start(params);
  for (const std::string& path : order) {
    s.open(uri_of_path(path), read_text(path));
    s.drain();
  }
  for (const std::string& path : order) {
    const auto published = s.published(uri_of_path(path));
    const Findings got = published.empty() ? Findings{} : findings_of(published.back());
    auto it = expected.find(path);
    EXPECT_EQ(got, it == expected.end() ? Findings{} : it->second)
        << "in " << fs::path(path).filename().string() << ", opened in the order of " << order.front()
        << (disk ? "" : ", the open documents alone");
  }
}

// The files of the run of `main` that are regular files under `folder`, the
// main file first; `all` tells whether they are every file the run read.
std::vector<std::string> files_read(const fs::path& folder, const std::map<std::string, Findings>& by_path,
                                    const std::string& main_path, bool& all) {
  std::vector<std::string> files{main_path};
  all = true;
  const std::string under = folder.string() + "/";
  for (const auto& [path, findings] : by_path) {
    if (path == main_path) continue;
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (path.starts_with(under) && fs::is_regular_file(status))
      files.push_back(path);
    else if (fs::exists(status))
      all = false;
  }
  return files;
}

// Each of `mains` run in `folder`: its files opened in both orders, with the
// disk and, when they are all the run read, without it.
void expect_agreement_in(const fs::path& folder, const std::vector<std::string>& mains, bool name_the_main) {
  for (const std::string& main : mains) {
    face::Request request = face::request_for(main);
    request.sources.folder = folder.string();
    request.sources.regular_only = true;
    const std::string main_path = face::assemble(request).record.files.at(0).path;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(main_path, error))) continue;  // nothing to open
    // The server runs a program in its main file's folder, as tarnel run there.
    const auto expected = lint(fs::path(main_path).parent_path(), fs::path(main_path).filename().string());
    bool all = false;
    std::vector<std::string> order = files_read(folder, expected, main_path, all);
    if (!std::all_of(order.begin(), order.end(), [](const std::string& path) { return sendable(read_text(path)); }))
      continue;  // bytes that are not UTF-8: no client sends them as they are
    for (const bool disk : {true, false}) {
      if (!disk && !all) continue;
      expect_agreement(folder, order, expected, name_the_main ? main_path : "", disk);
      std::reverse(order.begin(), order.end());
      expect_agreement(folder, order, expected, name_the_main ? main_path : "", disk);
    }
  }
}

// ---------------------------------------------------------------------------
// The golden cases and the checker's cases, in place.

// A golden case runs its first argument; a checker's case each file its
// command line names (main.a51 when it has none).
std::vector<std::string> mains_of(const fs::path& dir, bool golden) {
  if (!fs::is_directory(dir / "in")) return {};
  if (!golden && !fs::exists(dir / "cmd")) return {"main.a51"};
  const std::vector<std::string> arguments = tests::golden_case_arguments(dir);
  if (golden) return arguments.empty() ? std::vector<std::string>{} : std::vector<std::string>{arguments.front()};
  std::vector<std::string> mains;
  for (const std::string& argument : arguments)
    if (!argument.starts_with("-")) mains.push_back(argument);
  return mains;
}

// The cases under `cases` that have a source to open.
std::vector<std::string> cases_with_sources(const char* cases, bool golden) {
  const fs::path folder = fs::path(TARNEL_SOURCE_DIR) / cases;
  std::vector<std::string> names;
  for (const std::string& name : tests::golden_case_names(folder))
    if (!mains_of(folder / name, golden).empty()) names.push_back(name);
  return names;
}

class GoldenAgreement : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenAgreement, TheServerPublishesWhatTheCheckerFinds) {
  const fs::path dir = fs::path(TARNEL_SOURCE_DIR) / "tests/golden/cases" / GetParam();
  expect_agreement_in(dir / "in", mains_of(dir, true), true);
}

INSTANTIATE_TEST_SUITE_P(Lsp, GoldenAgreement, ::testing::ValuesIn(cases_with_sources("tests/golden/cases", true)),
                         [](const auto& info) { return info.param; });

class LintAgreement : public ::testing::TestWithParam<std::string> {};

TEST_P(LintAgreement, TheServerPublishesWhatTheCheckerFinds) {
  const fs::path dir = fs::path(TARNEL_SOURCE_DIR) / "tools/lint/tests" / GetParam();
  expect_agreement_in(dir / "in", mains_of(dir, false), true);
}

INSTANTIATE_TEST_SUITE_P(Lsp, LintAgreement, ::testing::ValuesIn(cases_with_sources("tools/lint/tests", false)),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------
// Sources that set the server apart from the checker once: written to a
// folder of their own, opened in both orders, the main file found by the
// server itself.

struct Repro {
  const char* name;
  const char* main;
  std::vector<std::pair<const char*, const char*>> files;
};

void PrintTo(const Repro& r, std::ostream* out) { *out << r.name; }

class ReproAgreement : public ::testing::TestWithParam<Repro> {};

TEST_P(ReproAgreement, TheServerPublishesWhatTheCheckerFinds) {
  tests::ScratchFolder folder;
  for (const auto& [name, text] : GetParam().files) folder.write(name, text);
  expect_agreement_in(folder.path(), {GetParam().main}, false);
}

INSTANTIATE_TEST_SUITE_P(Lsp, ReproAgreement,
                         ::testing::Values(
                             // The checker's warnings, and their columns, with the main file open.
                             Repro{"warnings_with_the_main_file_open",
                                   "main.a51",
                                   {{"main.a51", "start:  MOV A,#300\nMOV A,#FFh\nSJMP start\n"}}},
                             // An include behind a comment in braces is an include.
                             Repro{"include_after_a_comment_in_braces",
                                   "main.a51",
                                   {{"main.a51", "X EQU 5\n{ c } .include \"b.inc\"\n  SJMP $\n"},
                                    {"b.inc", "  MOV A,#X\n  MOV A,#300\n"}}},
                             // main.a51 includes lib.a51, which includes lib.inc, where an EQU name
                             // is defined: no warning on lib.a51, whichever file is opened first.
                             Repro{"include_of_an_include",
                                   "main.a51",
                                   {{"main.a51", "  NOP\n.include \"lib.a51\"\n"},
                                    {"lib.a51", ".include \"lib.inc\"\n  MOV A,#COUNT\n"},
                                    {"lib.inc", "COUNT EQU 10\n"}}},
                             // Two programs read one include: it belongs to the outermost one.
                             Repro{"an_include_read_through_another_program",
                                   "outer.a51",
                                   {{"outer.a51", ".include \"inner.a51\"\n  MOV A,#N\n"},
                                    {"inner.a51", "N EQU 300\n.include \"part.inc\"\n"},
                                    {"part.inc", "  MOV A,#N\n  FOO\n"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnel::lsp
