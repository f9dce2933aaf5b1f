// Push and pop of included source files.
#include "input/include_stack.h"

#include "base/diagnostics.h"
#include "base/messages.h"

namespace tarnel {

// The push: once per include statement, out of the way of the scanner,
// which pops.
int IncludeStack::push(const char* fname) {
  std::unique_ptr<SourceFile> file;
  if (depth() == kMaxDepth) runaway_ = true;
  if (!runaway_) file = provider_.open(fname);
  if (!file) {
    diag_.yyerror(std::string(msg::kCantOpenInclude) + fname);
    return -1;
  }
  p_.push_back({std::move(source_.src_file), source_.src_line, source_.continued_lines, source_.split_line,
                std::move(source_.src_file_name)});
  source_.src_file = std::move(file);
  source_.src_file_name = fname;
  ++source_.file_changes;
  source_.src_line = 0;
  source_.continued_lines = source_.split_line = 0;
  return 0;
}

}  // namespace tarnel
