// The driver: names and opens the files, prints the banner, runs pass 1 and,
// when it found no error, pass 2, and closes with the summary.
#include "driver/assembler.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "driver/assembly.h"
#include "driver/file_names.h"
#include "input/source_file.h"
#include "input/source_provider.h"

namespace tarnel {
namespace {

// What the record of pass 1's tokens may take before pass 2 reads the text
// again: on the command line a peak of a few megabytes whatever the source,
// more with a listing, whose record keeps the text of every line (it is not
// made when the main source alone would not fit); a recorded run keeps far
// more of its own, unless it is compact: that keeps to the command line's.
constexpr std::size_t kReplayBudget = std::size_t{3} << 19;
constexpr std::size_t kListedReplayBudget = std::size_t{3} << 20;
constexpr std::size_t kListedSourceLimit = std::size_t{2} << 20;
constexpr std::size_t kRecordedReplayBudget = std::size_t{64} << 20;

// How pass 2 takes its tokens in this run.
Scanner::ReplaySettings replay_settings(const Assembly& as, PassTwo pass_two) {
  Scanner::ReplaySettings replay;
  replay.pass_two = pass_two;
  replay.keep_text = as.run.listflag != 0;
  replay.keep_offsets = as.record != nullptr;
  const bool full_record = as.record && !as.record->compact();
  replay.budget = full_record ? kRecordedReplayBudget : as.run.listflag ? kListedReplayBudget : kReplayBudget;
  if (!full_record && as.run.listflag && as.source.src_file->size() > kListedSourceLimit)
    replay.pass_two = PassTwo::kReread;
  return replay;
}

// The run ends here: `text` is printed, and kept in the record.
int stop(Console& console, RunSetup& setup, const std::string& text) {
  console.write(text);
  if (setup.record) setup.record->stopped = text.substr(0, text.find_last_not_of('\n') + 1);
  return 1;
}

// printf's text, for stop.
std::string formatted(const char* format, const std::string& name) {
  std::string text(std::strlen(format) + name.size(), '\0');
  text.resize(static_cast<std::size_t>(std::snprintf(text.data(), text.size() + 1, format, name.c_str())));
  return text;
}

// An output's name, in the folder the outputs go to.
std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
  return folder + "/" + name;
}

// True when `path` names the same file as the open source.
bool is_same_file(const std::string& path, const SourceFile& source) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return st.st_dev == source.device() && st.st_ino == source.inode();
}

int assemble(std::span<const std::string_view> arguments, Console& console, RunSetup& setup) {
  if (arguments.size() != 1 && arguments.size() != 2) return stop(console, setup, msg::kUsage);
  Assembly as(console, setup.paths, &setup.sources);
  if (setup.record) as.record_into(*setup.record, setup.sources);
  const bool in_memory = setup.image != nullptr;
  const std::string name(arguments[0]);
  std::string list_name;
  if (arguments.size() == 2) {
    if (!arguments[1].empty() && arguments[1][0] == 'l') {
      as.run.listflag = 1;
      list_name = output_name(name, ".lst");
    } else {
      console.write(msg::kUsage);
    }
  }
  const std::string src_name = source_name(name);
  const std::string image_name = output_name(src_name, ".bin");

  if (!in_memory) {
    // An output that is the source file itself would destroy it.
    if (auto probe = setup.sources.open(src_name)) {
      if (as.run.listflag && is_same_file(in_folder(setup.folder, list_name), *probe))
        return stop(console, setup, formatted(msg::kListingIsSource, list_name));
      if (is_same_file(in_folder(setup.folder, image_name), *probe))
        return stop(console, setup, formatted(msg::kImageIsSource, image_name));
    }
  }

  if (as.run.listflag) {
    if (in_memory) {
      as.output.out_lstfile.open_memory(setup.listing);
    } else if (!as.output.out_lstfile.open(in_folder(setup.folder, list_name))) {
      return stop(console, setup, formatted(msg::kCantOpenListing, list_name));
    }
    setup.has_listing = true;
  }
  as.source.src_file_name = src_name;
  if (as.record) as.record->main_source();
  as.source.src_file = setup.sources.open(src_name);
  if (!as.source.src_file) return stop(console, setup, formatted(msg::kCantOpenFile, src_name));
  if (in_memory) {
    as.output.out_file.open_memory(setup.image);
    if (as.record) as.record->image_in(setup.image);
  } else if (!as.output.out_file.open(in_folder(setup.folder, image_name))) {
    return stop(console, setup, formatted(msg::kCantOpenFile, image_name));
  } else if (as.record) {
    as.output.out_file.keep(&as.kept_image);  // the statements' bytes are read back
    as.record->image_in(&as.kept_image);
  }
  setup.has_image = true;
  console.write(msg::kBanner);

  as.scanner.replay_with(replay_settings(as, setup.pass_two));

  console.write(msg::kPass1);
  as.output.liststr.clear();
  as.run_pass(1);
  if (as.diag.n_errors == 0) {
    console.write(msg::kPass2);
    if (setup.between_passes) setup.between_passes();
    // Pass 2 reads no further into a file than pass 1 did: one that grew
    // meanwhile gives it no more text than pass 1 assembled.
    const unsigned long long main_taken = as.source.src_file->bytes_taken();
    as.source.src_file->rewind();
    as.source.src_file->end_after(main_taken);
    as.includes.bound_pass_two();
    as.source.src_line = 0;
    as.source.continued_lines = as.source.split_line = 0;
    // The record takes the statements' bytes once the pass ends, and when a
    // fatal condition cuts it short.
    try {
      as.run_pass(2);
    } catch (...) {
      if (as.record) as.record->end_pass();
      throw;
    }
    if (as.record) as.record->end_pass();
    setup.replayed = as.scanner.replaying();
  } else {
    console.write(msg::kNoPass2);
  }
  as.output.out_file.close();
  as.source.src_file.reset();
  as.output.out_lstfile.close();

  console.printf(msg::kSummary, as.diag.n_errors,
                 static_cast<unsigned>(static_cast<std::uint16_t>(as.loc.code_loc - 1)),
                 static_cast<unsigned>(static_cast<std::uint16_t>(as.loc.data_loc - 1)));
  return std::min(as.diag.n_errors, 255);
}

// The message of a run cut short; the console may fail on it too, which
// the status tells.
int last_words(Console& console, RunSetup& setup, std::string_view message) {
  if (setup.record) setup.record->stopped = std::string(message.substr(0, message.find_last_not_of('\n') + 1));
  try {
    console.write(message);
  } catch (const Console::WriteFailed&) {
  }
  return 1;
}

}  // namespace

int run_assembler(std::span<const std::string_view> arguments, Console& console, RunSetup& setup) {
  try {
    return assemble(arguments, console, setup);
  } catch (const Fatal& fatal) {
    return last_words(console, setup, fatal.message);
  } catch (const std::bad_alloc&) {
    return last_words(console, setup, msg::kOutOfMemory);
  } catch (const Console::WriteFailed&) {
    return 1;
  }
}

int tarnel_main(int argc, const char* const* argv, Console& console, ScanPaths paths, PassTwo pass_two) {
  // The face's run with the outputs written to files; the arguments are
  // looked at in place (more than two give the usage line whatever they are).
  std::array<std::string_view, 3> arguments;
  const std::size_t count = static_cast<std::size_t>(std::clamp(argc - 1, 0, 3));
  for (std::size_t i = 0; i < count; ++i) arguments[i] = argv[i + 1];
  const SourceProvider disk;
  RunSetup setup(disk);
  setup.paths = paths;
  setup.pass_two = pass_two;
  int status = run_assembler(std::span(arguments.data(), count), console, setup);
  if (!console.flush()) status = 1;
  return status;
}

}  // namespace tarnel
