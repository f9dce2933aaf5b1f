// Push and pop of included source files.
#include "input/include_stack.h"

#include "base/diagnostics.h"
#include "base/messages.h"

#include <algorithm>

namespace tarnel {

// The push: once per include statement, out of the way of the scanner,
// which pops.
int IncludeStack::push(const char* fname) {
  std::unique_ptr<SourceFile> file;
  // The test comes before the push: the 64th nested include still finds a depth of 63 and goes in,
  // the next finds 64 and is refused.
  if (depth() == kMaxDepth) runaway_ = true;
  if (!runaway_) file = provider_.open(fname);
  if (file && pass_two_) {
    // A name pass 1 never finished reading has no entry here, so its file is read without a bound.
    const auto taken = taken_.find(fname);
    if (taken != taken_.end()) file->end_after(taken->second);
  }
  // Nothing in source_ has changed yet, so after a failure the current file simply reads on.
  if (!file) {
    diag_.yyerror(std::string(msg::kCantOpenInclude) + fname);
    return -1;
  }
  p_.push_back({std::move(source_.src_file), source_.src_line, source_.continued_lines, source_.split_line,
                source_.file_id, std::move(source_.src_file_name)});
  source_.src_file = std::move(file);
  source_.src_file_name = fname;
  ++source_.file_changes;
  source_.src_line = 0;
  source_.continued_lines = source_.split_line = 0;
  // pop never lowers last_file_id_, so a file included twice gets a new number each time.
  source_.file_id = ++last_file_id_;
  ++source_.changes;
  return 0;
}

void IncludeStack::note_taken() {
  // A name's first lookup creates a zero entry. pop must call this before it replaces src_file and
  // its name.
  unsigned long long& bytes = taken_[source_.src_file_name];
  bytes = std::max(bytes, source_.src_file->bytes_taken());
}

ReadingPlace IncludeStack::place() const {
  ReadingPlace place;
  for (const src_file_info& level : p_)
    place.levels.push_back({level.name, level.line, level.continued_lines, level.split_line});
  place.levels.push_back({source_.src_file_name, source_.src_line, source_.continued_lines, source_.split_line});
  place.runaway = runaway_;
  return place;
}

bool IncludeStack::is_at(const ReadingPlace& place) const {
  if (place.levels.size() != p_.size() + 1 || place.runaway != runaway_) return false;
  const ReadingPlace::Level& top = place.levels.back();
  if (top.line != source_.src_line || top.continued_lines != source_.continued_lines ||
      top.split_line != source_.split_line || top.name != source_.src_file_name)
    return false;
  // The sizes matched above, so levels[i] exists for each waiting file.
  for (std::size_t i = 0; i < p_.size(); ++i) {
    const src_file_info& level = p_[i];
    if (!(place.levels[i] == ReadingPlace::Level{level.name, level.line, level.continued_lines, level.split_line}))
      return false;
  }
  return true;
}

const std::string* IncludeStack::name_of(unsigned file_id) const {
  // The pointer refers to live state: the next push or pop may invalidate it or change its text.
  if (file_id == source_.file_id) return &source_.src_file_name;
  for (const src_file_info& level : p_)
    if (level.file_id == file_id) return &level.name;
  return nullptr;
}

}  // namespace tarnel
