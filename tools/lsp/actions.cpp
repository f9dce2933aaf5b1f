// Quick fixes from the checker's findings and the nearest names of an
// unknown label; the codes' names; the places a note names beside its own.
#include "lsp/actions.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>

#include "lsp/text.h"

namespace tarnel::lsp {
namespace {

// The stretch of a line that `length` bytes from the 1-based `column` take,
// kept inside the line.
Stretch stretch_of(const Program& program, const std::string& path, int line, int column, int length) {
  const auto text = program.text(path);
  const int size = text ? static_cast<int>(text->line(line - 1).size()) : 0;
  const int begin = std::clamp(column - 1, 0, size);
  return {line - 1, begin, std::clamp(begin + std::max(length, 0), begin, size)};
}

std::vector<Edit> edits_of(const Program& program, const std::vector<check::Edit>& edits) {
  std::vector<Edit> out;
  const auto& files = program.result().record.files;
  for (const check::Edit& e : edits) {
    if (e.file < 0 || e.file >= static_cast<int>(files.size())) continue;
    const std::string& path = program.path_of_record(e.file);
    out.push_back({{path, stretch_of(program, path, e.line, e.column, e.length)}, e.text});
  }
  return out;
}

// What the message says to do, as the title of its fix: the advice after
// its last "; " ("write 0FFh").
std::string title_of(const std::string& message) {
  const std::size_t at = message.rfind("; ");
  if (at == std::string::npos || at + 2 >= message.size()) return "apply the fix";
  return message.substr(at + 2);
}

// A name is nearer the fewer edits it is away, letter case aside (then as
// written); at most a third of the word's letters away, one edit at least
// and three at most.
int bound_for(std::string_view word) { return std::clamp(static_cast<int>(word.size()) / 3, 1, 3); }

bool is_label_like(std::string_view name) {
  if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
  return std::all_of(name.begin(), name.end(), face::is_word_char);
}

// The labels and EQU names a program defines, each once, in order.
std::set<std::string> defined_names(const Program& program) {
  const face::Record& record = program.result().record;
  std::set<std::string> names;
  for (const face::Label& label : record.labels)
    if (label.kind != face::LabelKind::local) names.insert(label.name);
  for (const face::Equ& equ : record.equs)
    if (is_label_like(equ.name)) names.insert(equ.name);
  return names;
}

std::vector<std::string> nearest_of(const std::set<std::string>& names, std::string_view word, std::size_t most) {
  const int bound = bound_for(word);
  const std::string folded = lower(word);
  std::vector<std::tuple<int, int, std::string>> near;  // edits in any letter case, then as written
  for (const std::string& name : names) {
    if (name == word) continue;
    const int length_gap = std::abs(static_cast<int>(name.size()) - static_cast<int>(word.size()));
    if (length_gap > bound) continue;  // too far without counting
    const int d = check::edit_distance(folded, lower(name));
    if (d <= bound) near.emplace_back(d, check::edit_distance(word, name), name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::vector<std::string> found;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) found.push_back(std::get<2>(near[i]));
  return found;
}

}  // namespace

std::vector<std::string> nearest_names(const Program& program, std::string_view word, std::size_t most) {
  return nearest_of(defined_names(program), word, most);
}

std::vector<Fix> fixes(const Program& program, const std::vector<Note>& notes, const std::string& path, int first,
                       int last) {
  std::vector<Fix> out;
  const auto& findings = program.findings();
  std::optional<std::set<std::string>> names;  // found when an unknown label asks
  for (std::size_t n = 0; n < notes.size(); ++n) {
    const Note& note = notes[n];
    if (note.place.path != path || note.place.at.line < first || note.place.at.line > last) continue;
    if (note.finding < 0 || note.finding >= static_cast<int>(findings.size())) continue;
    const check::Finding& finding = findings[static_cast<std::size_t>(note.finding)];
    const int index = static_cast<int>(n);
    if (!finding.fix.empty()) out.push_back({title_of(finding.message), index, true, edits_of(program, finding.fix)});
    for (const check::Choice& choice : finding.choices)
      out.push_back({choice.title, index, false, edits_of(program, choice.edits)});
    if (finding.code == face::Code::unknown_label && note.place.at.begin < note.place.at.end) {
      const auto text = program.text(path);
      if (!text) continue;
      const std::string word(text->line(note.place.at.line)
                                 .substr(static_cast<std::size_t>(note.place.at.begin),
                                         static_cast<std::size_t>(note.place.at.end - note.place.at.begin)));
      if (!names) names = defined_names(program);
      for (const std::string& name : nearest_of(*names, word, 5))
        out.push_back({"write " + name, index, false, {{note.place, name}}});
    }
  }
  // A guess that a plain fix makes too (an unknown label in another letter
  // case, which the checker's warning mends) is left to that fix.
  auto same = [](const Fix& a, const Fix& b) {
    if (a.title != b.title || a.edits.size() != b.edits.size()) return false;
    for (std::size_t i = 0; i < a.edits.size(); ++i)
      if (!(a.edits[i].place == b.edits[i].place) || a.edits[i].text != b.edits[i].text) return false;
    return true;
  };
  std::erase_if(out, [&](const Fix& guess) {
    return !guess.preferred &&
           std::any_of(out.begin(), out.end(), [&](const Fix& plain) { return plain.preferred && same(plain, guess); });
  });
  return out;
}

std::string_view code_name(face::Code code) {
  // One row per code, in the order of face::Code.
  static constexpr std::array<std::string_view, 54> kNames = {
      "",
      "usage",
      "banner",
      "pass1",
      "pass2",
      "no_pass2",
      "summary",
      "cant_open_file",
      "cant_open_listing",
      "image_is_source",
      "listing_is_source",
      "cant_write_file",
      "cant_write_listing",
      "cant_write_output",
      "list_overflow",
      "internal_err2",
      "symbol_overflow",
      "out_of_memory",
      "cant_open_include",
      "equ_missing",
      "too_long_string",
      "internal_err1",
      "eof_in_comment",
      "eof_in_string",
      "unknown_directive",
      "number_overflow",
      "hex_too_great",
      "octal_too_great",
      "bin_too_great",
      "decimal_too_great",
      "bad_digit",
      "syntax_error",
      "stack_overflow",
      "illegal_instruction",
      "illegal_xrl",
      "illegal_setb",
      "bit_byte_range",
      "bit_byte_range_2f",
      "invalid_bit",
      "bit_register",
      "bit_n_register",
      "bad_bit_spec",
      "division_by_zero",
      "jump_range",
      "addr12_range",
      "too_many_chars",
      "bad_org",
      "redefined",
      "unknown_label",
      "wrong_local",
      "wrong_local_ref",
      "unknown_local_f",
      "unknown_local_b",
      "phase_error",
  };
  static_assert(static_cast<std::size_t>(face::Code::phase_error) + 1 == kNames.size(), "a row for every code");
  const auto index = static_cast<std::size_t>(code);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

std::vector<Related> related(const Program& program, const Note& note) {
  std::vector<Related> out;
  const auto& findings = program.findings();
  if (note.finding < 0 || note.finding >= static_cast<int>(findings.size())) return out;
  const auto& files = program.result().record.files;
  for (const check::Related& r : findings[static_cast<std::size_t>(note.finding)].related) {
    if (r.file < 0 || r.file >= static_cast<int>(files.size())) continue;
    const std::string& path = program.path_of_record(r.file);
    Stretch at = stretch_of(program, path, r.line, r.column, 0);
    const auto text = program.text(path);
    const std::string_view line = text ? text->line(at.line) : std::string_view();
    while (at.end < static_cast<int>(line.size()) && face::is_word_char(line[static_cast<std::size_t>(at.end)]))
      ++at.end;
    out.push_back({{path, at}, r.message});
  }
  return out;
}

}  // namespace tarnel::lsp
