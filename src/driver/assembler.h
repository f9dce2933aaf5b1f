// One run of the assembler: the command line, the files, the two passes and
// the summary. Every piece of state lives in the Assembly of the run.
#pragma once

#include "base/console.h"
#include "lexer/scanner.h"

namespace tarnel {

/// Runs the assembler as the program does with these arguments (argv[0] is
/// the program name); what it prints goes to `console`. Returns the exit
/// status: the error count (at most 255), or 1 when the run was cut short,
/// also by a console whose sink could not be written (it tells the error).
/// Tests also run it with every token read by the scanner's character rules.
int tarnel_main(int argc, const char* const* argv, Console& console, ScanPaths paths = ScanPaths::kInPlace);

}  // namespace tarnel
