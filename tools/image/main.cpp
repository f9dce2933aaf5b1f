// tarnel-image: assembles one source for a build system. The assembler runs
// in this process, in the folder its include names are relative to, on a
// link to the source placed in the output folder, so the outputs land there
// under the names tarnel gives them and the source tree is never written.
// The dependency file and the HEX ranges come from the record of that run.
// A failed assembly leaves nothing in the output folder.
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
#include "driver/face.h"
#include "driver/file_names.h"
#include "image/code_ranges.h"
#include "image/dependencies.h"

namespace fs = std::filesystem;
using tarnel::image::printable;

namespace {

const char kUsage[] =
    "usage: tarnel-image [--dir FOLDER] [--listing] [--hex [--srec-cat PROGRAM]]\n"
    "                    [--depfile FILE] -o OUTPUT_FOLDER SOURCE\n";

struct Options {
  std::string srec_cat = "srec_cat";
  std::string folder;  // where include names are looked up; the source's folder when empty
  std::string output;
  std::string depfile;
  std::string source;
  bool listing = false;
  bool hex = false;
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
  for (const std::string& name : {paths.image, paths.listing, paths.hex, paths.link}) fs::remove(name, error);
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
  for (const std::string& name : {paths.image, paths.listing, paths.hex, paths.link}) fs::remove(name, ignored);
  if (depfile.empty()) return;
  const fs::file_status status = fs::symlink_status(depfile, ignored);
  if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(depfile, ignored);
}

// The assembler's run, its console text passed on to standard output as it
// comes. The record is kept only when the dependency file or the HEX needs it.
tarnel::face::Result assemble(const Options& options, const Paths& paths) {
  tarnel::face::Request request;
  request.arguments.push_back(fs::absolute(paths.link).string());
  if (options.listing) request.arguments.push_back("l");
  request.sources.folder = paths.folder;
  request.sources.regular_only = true;
  request.outputs = tarnel::face::Outputs::files;
  request.record = options.hex || !options.depfile.empty();
  request.texts = false;  // the dependency file and the HEX read only files, includes and statements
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
  if (result.status != 0)
    return fail(paths.source + ": tarnel ended with status " + std::to_string(result.status) + "; no image is left",
                result.status < 256 ? result.status : 1);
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
  return 0;
}
