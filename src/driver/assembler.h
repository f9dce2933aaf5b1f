// One run of the assembler: the command line, the files, the two passes and
// the summary. Every piece of state lives in the Assembly of the run.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/console.h"
#include "lexer/scanner.h"

namespace tarnel {

class SourceProvider;
namespace face {
struct Record;
}

/// Runs the assembler as the program does with these arguments (argv[0] is
/// the program name); what it prints goes to `console`. Returns the exit
/// status: the error count (at most 255), or 1 when the run was cut short,
/// also by a console whose sink could not be written (it tells the error).
/// It is the face's run (run_assembler) with the outputs written to files.
/// Tests also run it with every token read by the scanner's character rules,
/// and with pass 2 reading the text again.
int tarnel_main(int argc, const char* const* argv, Console& console, ScanPaths paths = ScanPaths::kInPlace,
                PassTwo pass_two = PassTwo::kReplay);

/// What a run takes beyond its arguments: where the sources come from,
/// where the outputs go, and whether it is recorded.
struct RunSetup {
  explicit RunSetup(const SourceProvider& from) : sources(from) {}
  const SourceProvider& sources;
  std::string* image = nullptr;  // with the listing: outputs kept here, no files written
  std::string* listing = nullptr;
  std::string folder;                     // with files: where the outputs are written ("" for the current folder)
  face::Record* record = nullptr;         // null: nothing recorded
  bool has_image = false;                 // set: the image was opened
  bool has_listing = false;               // set: a listing was asked for and opened
  ScanPaths paths = ScanPaths::kInPlace;  // how the scanner takes its tokens
  PassTwo pass_two = PassTwo::kReplay;    // how pass 2 takes them
  bool replayed = false;                  // set: pass 2 took tokens from the record of pass 1
  std::function<void()> between_passes;   // tests: run after pass 1 when pass 2 follows (a file vanishes)
};

/// The run behind the face and tarnel_main: `arguments` follow the program
/// name. Returns the exit status.
int run_assembler(std::span<const std::string_view> arguments, Console& console, RunSetup& setup);

}  // namespace tarnel
