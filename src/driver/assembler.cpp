// The driver: names and opens the files, prints the banner, runs pass 1 and,
// when it found no error, pass 2, and closes with the summary.
#include "driver/assembler.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "base/messages.h"
#include "driver/assembly.h"
#include "driver/file_names.h"
#include "input/source_file.h"

namespace tarnel {
namespace {

// True when `path` names the same file as the open source.
bool is_same_file(const std::string& path, const SourceFile& source) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return st.st_dev == source.device() && st.st_ino == source.inode();
}

int assemble(int argc, const char* const* argv, Console& console, ScanPaths paths) {
  if (argc != 2 && argc != 3) {
    console.write(msg::kUsage);
    return 1;
  }
  Assembly as(console, paths);
  const std::string name = argv[1];
  std::string list_name;
  if (argc == 3) {
    if (argv[2][0] == 'l') {
      as.run.listflag = 1;
      list_name = output_name(name, ".lst");
    } else {
      console.write(msg::kUsage);
    }
  }
  const std::string src_name = source_name(name);
  const std::string image_name = output_name(src_name, ".bin");

  // An output that is the source file itself would destroy it.
  if (auto probe = SourceFile::open(src_name)) {
    if (as.run.listflag && is_same_file(list_name, *probe)) {
      console.printf(msg::kListingIsSource, list_name.c_str());
      return 1;
    }
    if (is_same_file(image_name, *probe)) {
      console.printf(msg::kImageIsSource, image_name.c_str());
      return 1;
    }
  }

  if (as.run.listflag && !as.output.out_lstfile.open(list_name)) {
    console.printf(msg::kCantOpenListing, list_name.c_str());
    return 1;
  }
  as.source.src_file_name = src_name;
  as.source.src_file = SourceFile::open(src_name);
  if (!as.source.src_file) {
    console.printf(msg::kCantOpenFile, src_name.c_str());
    return 1;
  }
  if (!as.output.out_file.open(image_name)) {
    console.printf(msg::kCantOpenFile, image_name.c_str());
    return 1;
  }
  console.write(msg::kBanner);

  console.write(msg::kPass1);
  as.output.liststr.clear();
  as.run_pass(1);
  if (as.diag.n_errors == 0) {
    console.write(msg::kPass2);
    as.source.src_file->rewind();
    as.source.src_line = 0;
    as.run_pass(2);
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
void last_words(Console& console, std::string_view message) {
  try {
    console.write(message);
  } catch (const Console::WriteFailed&) {
  }
}

}  // namespace

int tarnel_main(int argc, const char* const* argv, Console& console, ScanPaths paths) {
  int status;
  try {
    status = assemble(argc, argv, console, paths);
  } catch (const Fatal& fatal) {
    last_words(console, fatal.message);
    status = 1;
  } catch (const std::bad_alloc&) {
    last_words(console, msg::kOutOfMemory);
    status = 1;
  } catch (const Console::WriteFailed&) {
    status = 1;
  }
  if (!console.flush()) status = 1;
  return status;
}

}  // namespace tarnel
