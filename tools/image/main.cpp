// tarnel-image: assembles one source for a build system. tarnel runs in the
// folder its include names are relative to, on a link to the source placed
// in the output folder, so the outputs land there under the names tarnel
// gives them and the source tree is never written. A failed assembly leaves
// no image, listing or HEX behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "driver/file_names.h"
#include "image/code_ranges.h"
#include "image/include_scan.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: tarnel-image [--tarnel PROGRAM] [--dir FOLDER] [--listing] [--hex [--srec-cat PROGRAM]]\n"
    "                    [--depfile FILE] -o OUTPUT_FOLDER SOURCE\n";

struct Options {
  std::string tarnel = "tarnel";
  std::string srec_cat = "srec_cat";
  std::string folder;  // where tarnel runs; the source's folder when empty
  std::string output;
  std::string depfile;
  std::string source;
  bool listing = false;
  bool hex = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--tarnel") {
      ok = value(options.tarnel);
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

void complain(const std::string& message) { std::fprintf(stderr, "tarnel-image: %s\n", message.c_str()); }

// Runs `args` in `folder` (the current one when empty) and returns its exit
// status, 128 and the signal's number when a signal ended it. With `output`,
// what it prints is collected there as well as passed on.
int run(const std::vector<std::string>& args, const std::string& folder, std::string* output = nullptr) {
  std::fflush(stdout);
  int pipe_ends[2] = {-1, -1};
  if (output && pipe(pipe_ends) != 0) {
    complain(std::string("cannot start ") + args[0] + ": " + std::strerror(errno));
    return 1;
  }
  pid_t child = fork();
  if (child < 0) {
    complain(std::string("cannot start ") + args[0] + ": " + std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // the program runs as it would on its own
    if (output) {
      dup2(pipe_ends[1], STDOUT_FILENO);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    }
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      std::fprintf(stderr, "tarnel-image: cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
      _exit(127);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "tarnel-image: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  if (output) {
    close(pipe_ends[1]);
    char buffer[4096];
    for (;;) {
      ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output->append(buffer, static_cast<std::size_t>(got));
      std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
    }
    std::fflush(stdout);
    close(pipe_ends[0]);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool write_file(const std::string& name, const std::string& text) {
  std::string temporary = name + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temporary, name, error);
  return !error;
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

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Options& options = *parsed;
  // A build whose output goes to a reader that quits early (make | head)
  // must still see tarnel to its end: killed by SIGPIPE, this program would
  // leave a cut image behind, which the next build takes as up to date.
  // What can't be printed any more is dropped.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string source = tarnel::source_name(options.source);
  const std::string file_name = fs::path(source).filename().string();
  std::string output = options.output;
  while (output.size() > 1 && output.back() == '/') output.pop_back();
  const std::string link = output + "/" + file_name;
  const std::string image = output + "/" + tarnel::output_name(file_name, ".bin");
  const std::string listing = output + "/" + tarnel::output_name(file_name, ".lst");
  const std::string hex = output + "/" + tarnel::output_name(file_name, ".hex");
  std::string folder = options.folder;
  if (folder.empty()) folder = fs::path(source).parent_path().string();

  auto remove_outputs = [&] {
    std::error_code ignored;
    for (const std::string& name : {image, listing, hex}) fs::remove(name, ignored);
  };

  std::error_code error;
  fs::create_directories(output, error);
  if (error) {
    complain("cannot make the folder " + output + ": " + error.message());
    return 1;
  }
  std::string source_folder = fs::path(source).parent_path().string();
  if (fs::equivalent(output, source_folder.empty() ? "." : source_folder, error)) {
    complain("the output folder " + output + " is the folder of the source " + source +
             ": the outputs and the link to the source would be written there");
    return 1;
  }
  if (fs::exists(fs::symlink_status(link)) && !fs::is_symlink(fs::symlink_status(link))) {
    complain(link + " is a file of its own: the output folder must not be the folder of the source");
    return 1;
  }
  remove_outputs();
  fs::remove(link, error);
  fs::create_symlink(fs::absolute(source), link, error);
  if (error) {
    complain("cannot make the link " + link + ": " + error.message());
    return 1;
  }
  if (!options.depfile.empty() &&
      !write_file(options.depfile,
                  tarnel::image::dependency_text(image, tarnel::image::included_files(source, folder)))) {
    complain("cannot write " + options.depfile);
    return 1;
  }

  std::vector<std::string> assemble{options.tarnel, fs::absolute(link).string()};
  if (options.listing || options.hex) assemble.push_back("l");
  std::string console;
  int status = run(assemble, folder, &console);
  if (status != 0) {
    remove_outputs();
    complain(source + ": tarnel ended with status " + std::to_string(status) + "; no image is left");
    return status < 256 ? status : 1;
  }

  if (options.hex) {
    std::optional<std::string> listed = tarnel::image::read_file(listing);
    std::error_code size_error;
    std::size_t size = fs::file_size(image, size_error);
    if (!listed || size_error) {
      remove_outputs();
      complain("cannot read " + (listed ? image : listing));
      return 1;
    }
    tarnel::image::ListingRanges ranges = tarnel::image::read_listing(*listed, size);
    bool overflow =
        console.starts_with("List str overflow\n") || console.find("\nList str overflow\n") != std::string::npos;
    std::vector<std::string> convert{options.srec_cat, image, "-binary"};
    if (ranges.readable && !overflow) {
      std::vector<std::string> filter = fill_exclusions(ranges.code, size);
      convert.insert(convert.end(), filter.begin(), filter.end());
    } else {
      complain(listing + " does not show every statement's bytes (a source line too long for the listing): " + hex +
               " holds the whole image, the 0FFh fill of ORG included");
    }
    convert.insert(convert.end(), {"-o", hex, "-intel", "-output-block-size=16"});
    if (size <= 0x10000) convert.push_back("-address-length=2");  // 16-bit addresses only, as for the 8051
    if (run(convert, "") != 0) {
      remove_outputs();
      complain("srec_cat could not write " + hex + "; no image is left");
      return 1;
    }
    if (!options.listing) fs::remove(listing, error);
  }
  return 0;
}
