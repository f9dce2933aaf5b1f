// The face's record of a run, filled as the parts report.
#include "driver/run_record.h"

#include <algorithm>

#include "base/messages.h"

namespace tarnel {

void RunRecord::begin_pass(int pass) {
  record_.pass = pass;
  placed_ = pass == 2;
  const std::size_t listed = record_.statements.size();
  record_.statements.clear();
  // Pass 2 lists what pass 1 listed, give or take a line with an error; pass
  // 1 expects a statement in about 40 bytes of the main source.
  // A compact record holds no statements.
  const std::size_t expected = pass == 1 && source_.src_file ? source_.src_file->size() / 40 : 0;
  if (!record_.compact)
    record_.statements.reserve(std::max(listed + listed / 16, std::min<std::size_t>(expected, std::size_t{1} << 20)));
  record_.code.clear();
  record_.cuts.clear();
  record_.ranges.clear();
  record_.image_bytes = 0;
  mark_ = 0;
  fill_ = 0;
  image_mark_ = pass_start_ = code_end_ = output_.out_file.written();
}

void RunRecord::end_pass() {
  if (run_.pass != 2 || record_.compact) return;
  std::vector<std::uint8_t>& code = record_.code;
  const std::size_t want = code_end_ - pass_start_;
  // The bytes drained from the writer's buffer, then those still in it.
  if (image_ && code.size() < want && pass_start_ + code.size() < image_->size()) {
    const std::size_t from = pass_start_ + code.size();
    const std::size_t n = std::min(want - code.size(), image_->size() - from);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image_->data()) + from;
    code.insert(code.end(), bytes, bytes + n);
  }
  if (code.size() < want) output_.out_file.copy_since(pass_start_ + code.size(), code);
  if (code.size() > want) code.resize(want);
}

int RunRecord::file_named() {
  const std::string& name = source_.src_file_name;
  last_changes_ = source_.file_changes;
  if (last_file_ >= 0 && name == last_name_) return last_file_;
  auto [it, added] = file_of_name_.emplace(name, static_cast<int>(record_.files.size()));
  if (added) record_.files.push_back({name, provider_.resolve(name)});
  last_name_ = name;
  last_file_ = it->second;
  return last_file_;
}

void RunRecord::close_statement(bool listed) {
  const std::uint16_t now = loc_.vcode_loc;
  const int size = static_cast<std::uint16_t>(now - mark_);
  if (!listed && size == 0) return;
  if (compact_) [[unlikely]]
    return close_range();
  std::vector<face::Statement>& statements = record_.statements;  // reserved as the pass began
  const int at_file = file();
  const int at_line = line();
  if (placed_) {
    // Pass 2's statements hold the image bytes written since the last one
    // closed; end_pass copies them all into the record at once.
    const std::size_t written = output_.out_file.written();
    statements.push_back({at_file, at_line, mark_, static_cast<int>(written - image_mark_),
                          static_cast<int>(image_mark_ - pass_start_), listed, fill_});
    code_end_ = image_mark_ = written;
  } else {
    statements.push_back({at_file, at_line, mark_, size, 0, listed, fill_});  // pass 1 writes no image
  }
  fill_ = 0;
  mark_ = now;
}

void RunRecord::close_range() {
  // Only pass 2 writes the image the ranges are counted in.
  if (run_.pass == 2) {
    const std::size_t size = output_.out_file.written() - image_mark_;
    const std::size_t fill = static_cast<std::size_t>(std::clamp(fill_, 0, static_cast<int>(size)));
    const std::size_t begin = record_.image_bytes;
    const std::size_t end = begin + size - fill;
    if (begin != end) {
      if (!record_.ranges.empty() && record_.ranges.back().end == begin)
        record_.ranges.back().end = end;
      else
        record_.ranges.push_back({begin, end});
    }
    record_.image_bytes += size;
  }
  fill_ = 0;
  mark_ = loc_.vcode_loc;
  image_mark_ = output_.out_file.written();
}

void RunRecord::error(std::string_view message) {
  int at = line();
  // An include that cannot be opened is its statement's fault, whatever the
  // scanner read past the name.
  if (pending_include_ >= 0 && message.starts_with(msg::kCantOpenInclude)) at = pending_line_;
  if (record_.diagnostics.size() < record_.diagnostics_limit)
    record_.diagnostics.push_back(
        {file(), at, run_.pass, std::string(message), std::string(reader_.line()), reader_.read_offset()});
  else
    ++record_.diagnostics_dropped;
  // A line with a syntax error emits nothing more: what it emitted so far
  // is its statement.
  if (message == msg::kSyntaxError) close_statement(false);
}

void RunRecord::label(std::string_view name, std::uint16_t value, bool ds) {
  // The underscore is tested first, so "_buf" defined by DS is local, not ds.
  const face::LabelKind kind = !name.empty() && name[0] == '_' ? face::LabelKind::local
                               : ds                            ? face::LabelKind::ds
                                                               : face::LabelKind::code;
  record_.labels.push_back({std::string(name), value, kind, file(), line()});
}

void RunRecord::equ(std::string_view name, std::string_view text) {
  record_.equs.push_back({std::string(name), std::string(text), file(), line()});
}

void RunRecord::include(std::string_view target) {
  pending_include_ = -1;
  if (run_.pass != 1) return;
  pending_include_ = static_cast<int>(record_.includes.size());
  pending_line_ = line();
  record_.includes.push_back({file(), pending_line_, std::string(target), -1});
}

void RunRecord::included(bool opened) {
  if (pending_include_ < 0) return;
  face::Include& include = record_.includes[static_cast<std::size_t>(pending_include_)];
  if (opened) include.target_file = file();
  if (record_.compact && !first_include(include)) record_.includes.pop_back();
  pending_include_ = -1;
}

bool RunRecord::first_include(const face::Include& include) {
  if (include.target_file >= 0) return included_files_.insert(include.target_file).second;
  return unopened_names_.insert(include.target).second;
}

void RunRecord::cut(Field field, std::int16_t value, std::uint8_t byte) {
  if (record_.compact) return;
  record_.cuts.push_back({file(), line(), static_cast<face::Field>(field), value, byte});
}

}  // namespace tarnel
