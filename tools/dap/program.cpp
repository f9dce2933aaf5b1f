// The launch's program: one recorded assembly, and the record read as the
// debugger needs it.
#include "dap/program.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarnel::dap {
namespace {

// Assembles a source with recording on and turns the record into tables: address to source place,
// source line to addresses, and code labels in address order. assemble() fills them once, and the
// const lookups rely on the sort orders it leaves. Only statements on lines that hold a mnemonic
// enter the place and line tables, so data has no source place. Paths are put in canonical form
// both when stored and when looked up, so that different spellings of one file can match.
std::string canonical(const std::string& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path : p.string();
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

/// The lines of `file` on which a mnemonic stands (an instruction, not DB or DW).
std::vector<bool> instruction_lines(const face::Record& record, int file) {
  const face::Tokens tokens = face::tokens(record, file);
  const face::Text& text = record.texts[static_cast<std::size_t>(file)];
  // Line numbers start at 1 and index the vector directly: a text of 10 lines gets slots 0 to 11,
  // and slot 0 stays false.
  std::vector<bool> lines(text.lines.size() + 2, false);
  for (const face::Token& token : tokens.tokens) {
    if (token.kind != face::TokenKind::name || token.line < 1 || static_cast<std::size_t>(token.line) >= lines.size())
      continue;
    const face::Word* word = face::find_word(face::token_text(text, token));
    if (word && word->kind == face::WordKind::mnemonic) lines[static_cast<std::size_t>(token.line)] = true;
  }
  return lines;
}

}  // namespace

Debuggee Debuggee::assemble(const std::string& program) {
  Debuggee d;
  // Addresses the image does not reach keep FFh.
  d.code.fill(0xFF);
  const std::filesystem::path path = std::filesystem::absolute(program);
  face::Request request = face::request_for(path.filename().string());
  request.sources.folder = path.parent_path().string();
  request.sources.regular_only = true;
  request.record = true;
  const face::Result result = face::assemble(request);
  if (result.status != 0 || !result.has_image) {
    d.error = result.console.empty() ? program + ": the assembly failed" : result.console;
    return d;
  }
  if (result.image.empty()) {
    d.error = program + ": the program is empty";
    return d;
  }
  std::copy_n(result.image.begin(), std::min(result.image.size(), d.code.size()), d.code.begin());
  d.record_ = result.record;
  for (const face::File& file : d.record_.files) {
    d.paths.push_back(canonical(file.path));
    d.names.push_back(file.name);
  }
  // One entry for each 16-bit address, so place() can index without a range check.
  d.places_.assign(65536, Place{});
  std::vector<std::vector<bool>> instructions(d.record_.files.size());
  for (std::size_t f = 0; f < d.record_.files.size() && f < d.record_.texts.size(); ++f)
    instructions[f] = instruction_lines(d.record_, static_cast<int>(f));
  for (const face::Statement& s : d.record_.statements) {
    if (!s.listed || s.size <= s.fill || s.file < 0 || static_cast<std::size_t>(s.file) >= instructions.size()) continue;
    const std::vector<bool>& lines = instructions[static_cast<std::size_t>(s.file)];
    // A file without a text has an empty vector here, so its statements are dropped by the size
    // check.
    if (s.line < 0 || static_cast<std::size_t>(s.line) >= lines.size() || !lines[static_cast<std::size_t>(s.line)]) continue;
    d.places_[s.address] = Place{s.file, s.line};
    d.lines_.push_back(CodeLine{s.file, s.line, s.address});
    d.starts_.push_back(s.address);
  }
  // line_break() needs the addresses of a line side by side. The stable sort also keeps them in
  // the order they were recorded.
  std::stable_sort(d.lines_.begin(), d.lines_.end(),
                   [](const CodeLine& a, const CodeLine& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; });
  std::sort(d.starts_.begin(), d.starts_.end());
  d.starts_.erase(std::unique(d.starts_.begin(), d.starts_.end()), d.starts_.end());
  for (const face::Label& label : d.record_.labels)
    if (label.kind == face::LabelKind::code) d.code_labels_.emplace_back(label.value, label.name);
  // Stability matters where labels share an address: the one recorded first stays in front, and
  // that is the name the lookups return.
  std::stable_sort(d.code_labels_.begin(), d.code_labels_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return d;
}

int Debuggee::file_of(const std::string& path) const {
  const std::string wanted = canonical(path);
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == wanted) return static_cast<int>(i);
  return -1;
}

LineBreak Debuggee::line_break(int file, int line) const {
  LineBreak result;
  for (const CodeLine& l : lines_) {
    if (l.file != file || l.line < line) continue;
    if (result.line == 0) result.line = l.line;
    if (l.line != result.line) break;
    result.addresses.push_back(l.address);
  }
  return result;
}

// The table is empty until an assembly has succeeded, hence the default place.
Place Debuggee::place(std::uint16_t address) const {
  return places_.empty() ? Place{} : places_[address];
}

// Names an address by the closest code label at or below it, with a decimal offset: 0012h with
// outer at 000Eh gives "outer+4". Below the first label the result is empty.
std::string Debuggee::name_near(std::uint16_t address) const {
  auto after = std::upper_bound(code_labels_.begin(), code_labels_.end(), address,
                                [](std::uint16_t a, const auto& label) { return a < label.first; });
  if (after == code_labels_.begin()) return "";
  const auto& [value, name] = *(after - 1);
  // The first label defined at that address.
  auto first = std::lower_bound(code_labels_.begin(), code_labels_.end(), value,
                                [](const auto& label, std::uint16_t a) { return label.first < a; });
  return address == value ? first->second : first->second + "+" + std::to_string(address - value);
}

std::string Debuggee::label_at(std::uint16_t address) const {
  auto first = std::lower_bound(code_labels_.begin(), code_labels_.end(), address,
                                [](const auto& label, std::uint16_t a) { return label.first < a; });
  return first != code_labels_.end() && first->first == address ? first->second : "";
}

// Exact spelling is tried over all labels before case is ignored, so with both Loop and LOOP
// recorded, each is found by its own name. Labels of every kind are searched, not just code
// labels.
std::optional<std::uint16_t> Debuggee::label(const std::string& name) const {
  for (const face::Label& l : record_.labels)
    if (l.name == name) return l.value;
  for (const face::Label& l : record_.labels)
    if (lower(l.name) == lower(name)) return l.value;
  return std::nullopt;
}

// Unlike label(), this matches exact case only, and it returns the recorded text, not a number.
std::optional<std::string> Debuggee::equ(const std::string& name) const {
  for (const face::Equ& e : record_.equs)
    if (e.name == name) return e.text;
  return std::nullopt;
}

}  // namespace tarnel::dap
