// How many places name each label, counted as references() finds them: a
// label by every name equal to it, a local label by the references that
// reach it. The lenses count a whole file's labels in one walk.
#include <map>
#include <set>
#include <unordered_map>

#include "lsp/program.h"

namespace tarnel::lsp {

int Program::reference_count(int label) const {
  if (label < 0 || label >= static_cast<int>(result_.record.labels.size())) return 0;
  Target target;
  target.kind = result_.record.labels[static_cast<std::size_t>(label)].kind == face::LabelKind::local
                    ? Target::Kind::local
                    : Target::Kind::label;
  target.index = label;
  std::vector<Place> found = occurrences(target);
  std::erase(found, label_place(label));
  return static_cast<int>(found.size());
}

std::vector<LabelCount> Program::label_counts(const std::string& path) const {
  std::vector<LabelCount> counts;
  const int file = file_index(path);
  if (file < 0) return counts;
  const auto& labels = result_.record.labels;

  // Every name of every file, once: labels by their text.
  std::unordered_map<std::string_view, int> named;
  for (std::size_t f = 0; f < files_.size(); ++f) {
    if (files_[f].record_file < 0) continue;
    for (const Name& name : names(static_cast<int>(f)))
      if (!name.reserved) ++named[word(static_cast<int>(f), name.at)];
  }
  // Local references by the stem and the address of the definition they
  // reach (as occurrences() matches them).
  std::map<std::pair<std::string, std::uint16_t>, int> reached;
  local_reached(file, {-1, -1, -1});  // finds every local reference's definition, once
  if (locals_)
    for (const auto& [at, definition] : *locals_) {
      if (definition < 0) continue;
      const auto& [f, line, column] = at;
      const std::string_view text = line_text(f, line);
      int end = column;
      while (end < static_cast<int>(text.size()) && face::is_word_char(text[static_cast<std::size_t>(end)])) ++end;
      if (end - column != 3) continue;
      const face::Label& l = labels[static_cast<std::size_t>(definition)];
      if (text.substr(static_cast<std::size_t>(column), 2) == l.name) ++reached[{l.name, l.value}];
    }

  std::set<std::string_view> seen;
  std::set<std::pair<int, int>> seen_locals;  // a file read twice defines its local labels twice
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const face::Label& l = labels[i];
    if (file_of_record(l.file) != file) continue;
    const Place at = label_place(static_cast<int>(i));
    const bool named_there = at.at.begin < at.at.end;
    if (l.kind == face::LabelKind::local) {
      if (!seen_locals.insert({at.at.line, at.at.begin}).second) continue;
      auto it = reached.find({l.name, l.value});
      counts.push_back({at, it == reached.end() ? 0 : it->second});
      continue;
    }
    if (!seen.insert(l.name).second || label_named(l.name) != static_cast<int>(i)) continue;
    auto it = named.find(l.name);
    const int all = it == named.end() ? 0 : it->second;
    counts.push_back({at, std::max(0, all - (named_there ? 1 : 0))});
  }
  return counts;
}

}  // namespace tarnel::lsp
