// The stack of files waiting to be resumed while an included file is read.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/source_file.h"
#include "input/source_provider.h"

namespace tarnel {

class Diagnostics;

/// Where the reading stands between two lines: the current file and line
/// and each file waiting below, by name and line.
struct ReadingPlace {
  struct Level {
    std::string name;
    int line, continued_lines, split_line;
    bool operator==(const Level&) const = default;
  };
  std::vector<Level> levels;  // the files below, the bottom first, then the current one
  bool runaway = false;
  bool operator==(const ReadingPlace&) const = default;
};

class IncludeStack {
 public:
  /// Included files open at once, at most; one more is refused like a file
  /// that cannot be opened. Reaching the bound means a file includes itself:
  /// from then on every include is refused until the main file is current
  /// again, so that a file that includes itself twice ends (64 levels of two
  /// includes each would be read 2^64 times).
  static constexpr int kMaxDepth = 64;

  IncludeStack(CurrentSource& source, const SourceProvider& provider, Diagnostics& diag)
      : source_(source), provider_(provider), diag_(diag) {}

  /// With a name: makes that file current, keeping the current one to be
  /// resumed; 0, or -1 when nothing was pushed. Without (null): closes the
  /// current file and resumes the one below; 0, or -1 when there is none.
  int change_src_file(const char* fname) { return fname ? push(fname) : pop(); }

  int depth() const { return static_cast<int>(p_.size()); }

  /// Where the reading stands now, and whether it stands at `place`.
  ReadingPlace place() const;
  bool is_at(const ReadingPlace& place) const;
  /// The name of the open file `file_id` (the current one or one below);
  /// null when none is open under that number.
  const std::string* name_of(unsigned file_id) const;
  const SourceProvider& provider() const { return provider_; }

  /// Between the passes: from here on an included file ends, in pass 2,
  /// where pass 1's reading of the file of that name ended (the furthest,
  /// for a name included more than once), so that a file that grew in
  /// between gives pass 2 no more than pass 1 read.
  void bound_pass_two() { pass_two_ = true; }

 private:
  [[gnu::cold, gnu::noinline]] int push(const char* fname);
  [[gnu::cold, gnu::noinline]] void note_taken();
  int pop() {
    if (p_.empty()) return -1;
    src_file_info& top = p_.back();
    if (!pass_two_) note_taken();
    source_.src_file = std::move(top.file);
    source_.src_file_name = std::move(top.name);
    ++source_.file_changes;
    source_.src_line = top.line;
    source_.continued_lines = top.continued_lines;
    source_.split_line = top.split_line;
    source_.file_id = top.file_id;
    ++source_.changes;
    p_.pop_back();
    if (p_.empty()) runaway_ = false;
    return 0;
  }

  struct src_file_info {
    std::unique_ptr<SourceFile> file;
    int line;
    int continued_lines;
    int split_line;
    unsigned file_id;
    std::string name;
  };
  CurrentSource& source_;
  const SourceProvider& provider_;
  Diagnostics& diag_;
  std::vector<src_file_info> p_;  // the top is the back
  bool runaway_ = false;          // the bound has refused a file
  unsigned last_file_id_ = 0;
  // The bytes pass 1 took from the file of each name it included.
  std::unordered_map<std::string, unsigned long long> taken_;
  bool pass_two_ = false;
};

}  // namespace tarnel
