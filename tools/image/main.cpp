// tarnel-image: assembles one source for a build system. The assembler runs
// in this process, in the folder its include names are relative to, on a
// link to the source placed in the output folder, so the outputs land there
// under the names tarnel gives them and the source tree is never written.
// The dependency file, the HEX ranges and the map come from the record of
// that run; its messages, and with --check the checker's findings, are
// printed again in the form IDEs open. A failed assembly, or a check that
// fails, leaves nothing in the output folder.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/console.h"
#include "base/messages.h"
#include "check/check.h"
#include "driver/face.h"
#include "driver/file_names.h"
#include "image/code_ranges.h"
#include "image/dependencies.h"
#include "image/map_file.h"

namespace fs = std::filesystem;
using tarnel::image::printable;

namespace {

const char kUsage[] =
    "usage: tarnel-image [--dir FOLDER] [--listing] [--hex [--srec-cat PROGRAM]] [--map]\n"
    "                    [--check] [--werror] [--depfile FILE] -o OUTPUT_FOLDER SOURCE\n";
const char kHelp[] =
    "Assembles SOURCE as tarnel run in FOLDER (the source's folder by default)\n"
    "would, its outputs in OUTPUT_FOLDER: NAME.bin, with --listing NAME.lst,\n"
    "with --hex NAME.hex (Intel HEX without the ORG fill, by srec_cat), with\n"
    "--map NAME.map (every label and EQU name, by address and by name, and the\n"
    "code ranges). tarnel's console text is printed as tarnel prints it; each\n"
    "of its messages is then printed again to standard error as\n"
    "  path:line:column: error: message\n"
    "with the path as this program names it. --check adds the warnings of\n"
    "tarnel-lint in the same form; --werror (which implies --check) fails on\n"
    "them. A failed assembly or check leaves none of the outputs.\n";

// How many of the assembler's messages are printed again at most without
// --check: tarnel's own text holds them all, and the record of a run with
// many more would grow with them.
constexpr std::size_t kMessagesKept = 10000;

struct Options {
  std::string srec_cat = "srec_cat";
  std::string folder;  // where include names are looked up; the source's folder when empty
  std::string output;
  std::string depfile;
  std::string source;
  bool listing = false;
  bool hex = false;
  bool map = false;
  bool check = false;
  bool werror = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::string ignored;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--tarnel") {
      ok = value(ignored);  // the assembler is built in; taken for the build rules of earlier versions
    } else if (arg == "--srec-cat") {
      ok = value(options.srec_cat);
    } else if (arg == "--dir") {
      ok = value(options.folder);
    } else if (arg == "-o") {
      ok = value(options.output);
    } else if (arg == "--depfile") {
      ok = value(options.depfile);
    } else if (arg == "--listing") {
      options.listing = true;
    } else if (arg == "--hex") {
      options.hex = true;
    } else if (arg == "--map") {
      options.map = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--werror") {
      options.check = options.werror = true;
    } else if (!arg.empty() && arg[0] != '-' && options.source.empty()) {
      options.source = arg;
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (options.source.empty() || options.output.empty()) return std::nullopt;
  return options;
}

// Every name in a message is printed with its control characters escaped,
// so that one message is one line whatever the names hold.
void complain(const std::string& message) { std::fprintf(stderr, "tarnel-image: %s\n", printable(message).c_str()); }

// Runs `args` and returns its exit status, 128 and the signal's number when
// a signal ended it.
int run(const std::vector<std::string>& args) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) {
    complain("cannot start " + args[0] + ": " + std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // the program runs as it would on its own
    std::signal(SIGXFSZ, SIG_DFL);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "tarnel-image: cannot run %s: %s\n", printable(args[0]).c_str(), std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Writes `text` to `name` through NAME.tmp, renamed over it when whole; the
// temporary file is gone whatever fails. A name that is there as something
// other than a file or a link (a folder, a device) is not replaced. Returns
// the reason of a failure, or "".
std::string write_file(const std::string& name, const std::string& text) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return "not a regular file";
  const std::string temporary = name + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return std::strerror(errno);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int write_error = errno;
  const bool closed = std::fclose(out) == 0;
  const int error = !written ? (write_error ? write_error : EIO) : !closed ? (errno ? errno : EIO) : 0;
  if (error == 0 && std::rename(temporary.c_str(), name.c_str()) == 0) return "";
  const int reason = error ? error : errno;
  std::remove(temporary.c_str());
  return std::strerror(reason);
}

// The srec_cat filter that leaves out the fill: the stretches of
// [0, size) outside `code`.
std::vector<std::string> fill_exclusions(const std::vector<tarnel::image::Range>& code, std::size_t size) {
  std::vector<std::string> args;
  std::size_t at = 0;
  auto exclude = [&](std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    args.insert(args.end(), {"-exclude", std::to_string(begin), std::to_string(end)});
  };
  for (const auto& range : code) {
    exclude(at, range.begin);
    at = range.end;
  }
  exclude(at, size);
  return args;
}

// The names of one run's files.
struct Paths {
  std::string source;  // as the command line names it, ".a51" added
  std::string folder;  // where the include names are looked up
  std::string output;  // the output folder
  std::string link;    // the link to the source in it, which the assembler is given
  std::string image;
  std::string listing;
  std::string hex;
  std::string map;
};

Paths paths_of(const Options& options) {
  Paths paths;
  paths.source = tarnel::source_name(options.source);
  const std::string file_name = fs::path(paths.source).filename().string();
  paths.output = options.output;
  while (paths.output.size() > 1 && paths.output.back() == '/') paths.output.pop_back();
  paths.link = paths.output + "/" + file_name;
  paths.image = paths.output + "/" + tarnel::output_name(file_name, ".bin");
  paths.listing = paths.output + "/" + tarnel::output_name(file_name, ".lst");
  paths.hex = paths.output + "/" + tarnel::output_name(file_name, ".hex");
  paths.map = paths.output + "/" + tarnel::output_name(file_name, ".map");
  fs::path folder = options.folder.empty() ? fs::path(paths.source).parent_path() : fs::path(options.folder);
  paths.folder = (folder.empty() ? fs::path(".") : folder).string();
  return paths;
}

// The output folder made, checked and emptied of this source's outputs, and
// the link to the source placed in it; false, having said why, when it can't be.
bool prepare(const Paths& paths) {
  std::error_code error;
  fs::create_directories(paths.output, error);
  if (error) {
    complain("cannot make the folder " + paths.output + ": " + error.message());
    return false;
  }
  if (!fs::is_directory(paths.folder, error)) {
    complain("cannot look up include names in " + paths.folder + ": it is not a folder");
    return false;
  }
  const std::string source_folder = fs::path(paths.source).parent_path().string();
  if (fs::equivalent(paths.output, source_folder.empty() ? "." : source_folder, error)) {
    complain("the output folder " + paths.output + " is the folder of the source " + paths.source +
             ": the outputs and the link to the source would be written there");
    return false;
  }
  const fs::file_status link_status = fs::symlink_status(paths.link, error);
  if (fs::exists(link_status) && !fs::is_symlink(link_status)) {
    complain(paths.link + " is a file of its own: the output folder must not be the folder of the source");
    return false;
  }
  // An output that is a link is replaced, not written through: the build
  // tree's files are the helper's own.
  for (const std::string& name : {paths.image, paths.listing, paths.hex, paths.map, paths.link})
    fs::remove(name, error);
  fs::create_symlink(fs::absolute(paths.source), paths.link, error);
  if (error) {
    complain("cannot make the link " + paths.link + ": " + error.message());
    return false;
  }
  return true;
}

// After a failure: nothing of this source is left in the output folder, nor
// a dependency file that the helper wrote.
void remove_outputs(const Paths& paths, const std::string& depfile) {
  std::error_code ignored;
  for (const std::string& name : {paths.image, paths.listing, paths.hex, paths.map, paths.link})
    fs::remove(name, ignored);
  if (depfile.empty()) return;
  const fs::file_status status = fs::symlink_status(depfile, ignored);
  if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(depfile, ignored);
}

// Where the run reads its sources.
tarnel::face::Sources sources_of(const Paths& paths) {
  tarnel::face::Sources sources;
  sources.folder = paths.folder;
  sources.regular_only = true;
  return sources;
}

// The name of each of the run's files as this process reaches it, for the
// messages an IDE opens: the main source as the command line names it (not
// the link the assembler was given), an included file where the run found
// it (relative to the folder the build runs in, or absolute).
std::vector<std::string> message_paths(const tarnel::face::Record& record, const Paths& paths) {
  const std::string link = fs::absolute(paths.link).lexically_normal().string();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    const std::string& path = record.files[i].path;
    names.push_back(i == 0 || path == link ? paths.source : path);
  }
  return names;
}

// The name of each file in the map: the main source's file name, an
// included file as its .include names it (relative to the include folder),
// so that the map does not depend on where the build tree is.
std::vector<std::string> map_names(const tarnel::face::Record& record, const Paths& paths) {
  const std::string link = fs::absolute(paths.link).lexically_normal().string();
  const std::string main = fs::path(paths.source).filename().string();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < record.files.size(); ++i)
    names.push_back(i == 0 || record.files[i].path == link ? main : record.files[i].name);
  return names;
}

std::string count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

struct Counts {
  int errors = 0;
  int warnings = 0;
};

// The assembler's messages printed again to standard error, after its own
// text, as path:line:column: error: message, and with --check the
// checker's warnings among them; control characters of the source escaped.
Counts report(const Options& options, const Paths& paths, const tarnel::face::Result& result) {
  using tarnel::check::Severity;
  Counts counts;
  // A clean run without --check has nothing to print: the checker's walk
  // over every line, which would double the helper's time, is skipped.
  if (!options.check && result.record.diagnostics.empty() && result.record.stopped.empty()) return counts;
  const std::vector<std::string> names = message_paths(result.record, paths);
  std::fflush(stdout);
  // Without --check the record holds no texts: they are read again for the
  // columns of the assembler's own messages, the only findings printed.
  const std::vector<tarnel::check::Finding> findings =
      options.check ? tarnel::check::check(result) : tarnel::check::errors(result, sources_of(paths));
  for (const tarnel::check::Finding& finding : findings) {
    const bool error = finding.severity == Severity::error;
    if (!error && !options.check) continue;
    (error ? counts.errors : counts.warnings) += 1;
    const bool known = finding.file >= 0 && finding.file < static_cast<int>(names.size());
    const std::string& path = known ? names[static_cast<std::size_t>(finding.file)] : paths.source;
    const std::string line = path + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
                             (error ? "error" : "warning") + ": " + finding.message;
    std::fprintf(stderr, "%s\n", printable(line).c_str());
  }
  if (const std::size_t dropped = result.record.diagnostics_dropped)
    complain(paths.source + ": " + std::to_string(dropped) + " more message" + (dropped == 1 ? "" : "s") +
             " of tarnel, not printed again here");
  std::fflush(stderr);
  return counts;
}

// The assembler's run, its console text passed on to standard output as it
// comes. The record is kept: the messages printed again need it.
tarnel::face::Result assemble(const Options& options, const Paths& paths) {
  tarnel::face::Request request;
  request.arguments.push_back(fs::absolute(paths.link).string());
  if (options.listing) request.arguments.push_back("l");
  request.sources = sources_of(paths);
  request.outputs = tarnel::face::Outputs::files;
  request.record = true;
  // The dependency file and the HEX read only files, includes and code
  // ranges; the checker reads the texts the run read, and the statements.
  request.texts = options.check;
  request.compact = !options.check;
  if (!options.check) request.max_diagnostics = kMessagesKept;
  tarnel::Console console(stdout);
  tarnel::face::Result result = tarnel::face::assemble(request, console);
  if (!console.flush()) {
    std::fprintf(stderr, tarnel::msg::kCantWriteOutput, std::strerror(console.write_error()));
    if (result.status == 0) result.status = 1;
  }
  return result;
}

// NAME.hex from the image, without the fill that the record shows; false,
// having said why, when srec_cat fails.
bool write_hex(const Options& options, const Paths& paths, const tarnel::face::Record& record) {
  std::error_code error;
  const std::size_t size = fs::file_size(paths.image, error);
  if (error) {
    complain("cannot read " + paths.image + ": " + error.message());
    return false;
  }
  std::vector<std::string> convert{options.srec_cat, paths.image, "-binary"};
  if (std::optional<std::vector<tarnel::image::Range>> code = tarnel::image::code_ranges(record, size)) {
    std::vector<std::string> filter = fill_exclusions(*code, size);
    convert.insert(convert.end(), filter.begin(), filter.end());
  } else {
    complain("the code of " + paths.image + " cannot be told from the fill: " + paths.hex +
             " holds the whole image, the 0FFh fill of ORG included");
  }
  convert.insert(convert.end(), {"-o", paths.hex, "-intel", "-output-block-size=16"});
  if (size <= 0x10000) convert.push_back("-address-length=2");  // 16-bit addresses only, as for the 8051
  const int status = run(convert);
  if (status != 0) {
    complain("srec_cat could not write " + paths.hex + " (status " + std::to_string(status) + ")");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Options& options = *parsed;
  // A reader that quits early (make | head) or a file size limit makes a
  // write fail rather than kill this process: the failure then takes its
  // ordinary course, and no cut output is left behind.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const Paths paths = paths_of(options);
  if (!prepare(paths)) return 1;
  const tarnel::face::Result result = assemble(options, paths);
  auto fail = [&](const std::string& message, int status) {
    remove_outputs(paths, options.depfile);
    complain(message);
    return status;
  };
  const Counts counts = report(options, paths, result);
  if (result.status != 0)
    return fail(paths.source + ": tarnel ended with status " + std::to_string(result.status) + "; no image is left",
                result.status < 256 ? result.status : 1);
  if (counts.errors > 0)
    return fail(paths.source + ": the checker found " + count(counts.errors, "error") + "; no image is left", 1);
  if (options.werror && counts.warnings > 0)
    return fail(paths.source + ": " + count(counts.warnings, "warning") +
                    " of the checker, errors with --werror; no image is left",
                1);
  if (!options.depfile.empty()) {
    tarnel::image::DependencyText depend =
        tarnel::image::dependency_text(paths.image, tarnel::image::included_files(result.record));
    if (depend.unwritable)
      return fail("cannot write " + options.depfile + ": the file name " + *depend.unwritable +
                      " holds a control character, which a dependency file cannot; no image is left",
                  1);
    const std::string reason = write_file(options.depfile, depend.text);
    if (!reason.empty()) return fail("cannot write " + options.depfile + ": " + reason + "; no image is left", 1);
  }
  if (options.hex && !write_hex(options, paths, result.record)) return fail("no image is left", 1);
  if (options.map) {
    std::error_code error;
    const std::size_t size = fs::file_size(paths.image, error);
    if (error) return fail("cannot read " + paths.image + ": " + error.message() + "; no image is left", 1);
    const std::string text = tarnel::image::map_text(result.record, map_names(result.record, paths), size);
    const std::string reason = write_file(paths.map, text);
    if (!reason.empty()) return fail("cannot write " + paths.map + ": " + reason + "; no image is left", 1);
  }
  return 0;
}
