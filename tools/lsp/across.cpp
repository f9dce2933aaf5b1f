// Each member is asked at the same place of the shared file (the name's
// definition), where every program that reads the file sees the same name;
// the answers are joined, each place once.
#include "lsp/across.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "check/programs_named.h"

namespace tarnel::lsp {

namespace {

using Key = std::tuple<std::string, int, int, int>;

// The program is left out of the key on purpose: the same place found by two programs must compare
// equal.
Key key_of(const Place& place) { return {place.path, place.at.line, place.at.begin, place.at.end}; }

// Folds ASCII letters alone: 'B' - 'A' + 'a' is 'b', and bytes of UTF-8 sequences pass unchanged,
// whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(std::string_view name, std::string_view query) {
  if (query.size() > name.size()) return false;
  for (std::size_t i = 0; i < query.size(); ++i)
    if (lower(name[i]) != lower(query[i])) return false;
  return true;
}

}  // namespace

// prepare_rename is the gate: unless it gives a Place, the definition is not asked for. A
// definition with an empty range counts as none, since there would be no name there to ask about.
std::optional<Place> definition_of_name(const Program& program, const std::string& path, int line, int column) {
  const auto prepared = program.prepare_rename(path, line, column);
  if (!std::holds_alternative<Place>(prepared)) return std::nullopt;
  const std::vector<Place> defined = program.definition(path, line, column);
  if (defined.empty() || defined.front().at.begin >= defined.front().at.end) return std::nullopt;
  return defined.front();
}

std::vector<Found> references_across(const std::vector<Member>& members, const Place& definition,
                                     bool with_definition) {
  std::vector<Found> found;
  std::set<Key> seen;
  for (const Member& member : members) {
    if (!member.program->has_file(definition.path)) continue;
    // The key copies the path before the place is moved into the result. A place that several
    // members give stays with the first of them, whose text then gives its columns.
    for (Place& place :
         member.program->references(definition.path, definition.at.line, definition.at.begin, with_definition))
      if (seen.insert(key_of(place)).second) found.push_back({member.program, std::move(place)});
  }
  return found;
}

// All or nothing: the first refusal ends the loop and drops the edits gathered so far. A member
// that does not read the definition's file is passed over before it is asked, so it cannot refuse.
std::variant<std::vector<Renamed>, Refusal> rename_across(const std::vector<Member>& members, const Place& definition,
                                                          std::string_view new_name) {
  std::vector<Renamed> renamed;
  std::set<Key> seen;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[i];
    if (!member.program->has_file(definition.path)) continue;
    auto edits = member.program->rename(definition.path, definition.at.line, definition.at.begin, new_name);
    if (auto* refusal = std::get_if<Refusal>(&edits)) {
      if (i == 0) return *refusal;
      return Refusal{std::string(refusal->why).append(" ").append(check::in_programs({member.name}))};
    }
    // Without the check a shared include would get the same edit from each program that reads it,
    // and a client would replace the name twice.
    for (Edit& edit : std::get<std::vector<Edit>>(edits))
      if (seen.insert(key_of(edit.place)).second) renamed.push_back({member.program, std::move(edit)});
  }
  return renamed;
}

std::vector<Merged> merge_notes(const std::vector<Given>& given) {
  // `names` runs parallel to `merged`, and `by_signature` maps a note to its index in both, so the
  // result keeps the order in which notes are first met.
  std::vector<Merged> merged;
  std::vector<std::vector<std::string>> names;  // of the programs that give each
  std::unordered_map<std::string, std::size_t> by_signature;
  for (const Given& g : given)
    for (const Note* note : g.notes) {
      std::string signature = std::to_string(note->place.at.line) + ":" + std::to_string(note->place.at.begin) + "-" +
                              std::to_string(note->place.at.end) + (note->severity == Severity::error ? "E" : "W") +
                              note->message;
      // merged.size() is the index the new entry is about to take, so this must come before the
      // push_back.
      auto [it, fresh] = by_signature.try_emplace(signature, merged.size());
      if (fresh) {
        merged.push_back({g.program, note, std::move(signature), {}});
        names.emplace_back();
      }
      std::vector<std::string>& by = names[it->second];
      // Programs are walked one after another, so looking at the last name is enough to count a
      // program once when it gives the same note twice.
      if (given.size() > 1 && (by.empty() || by.back() != g.name)) by.push_back(g.name);
    }
  // With a single program no names are gathered, and the size test below would wrongly mark its
  // notes as partial.
  if (given.size() > 1)
    for (std::size_t i = 0; i < merged.size(); ++i)
      if (names[i].size() < given.size()) merged[i].programs = check::in_programs(names[i]);
  return merged;
}

std::vector<SharedFix> fixes_across(const std::vector<Member>& members, const std::string& path, int first, int last) {
  // The merged notes point into these lists, so the lists must stay unchanged until the last fix
  // is copied out.
  std::vector<std::vector<Note>> notes;  // each member's, which `given` points into
  notes.reserve(members.size());
  std::vector<Given> given;
  for (const Member& member : members) {
    notes.push_back(member.program->notes());
    Given& g = given.emplace_back(Given{member.program, member.name, {}});
    for (const Note& note : notes.back())
      if (note.place.path == path) g.notes.push_back(&note);
  }
  std::vector<std::optional<std::vector<Fix>>> fixed(members.size());  // each member's, found when asked
  std::vector<SharedFix> found;
  for (const Merged& merged : merge_notes(given)) {
    if (merged.note->place.at.line < first || merged.note->place.at.line > last) continue;
    // The search finds a member, as the merged program was taken from `members` through `given`.
    const std::size_t m = static_cast<std::size_t>(
        std::find_if(members.begin(), members.end(), [&](const Member& x) { return x.program == merged.program; }) -
        members.begin());
    if (!fixed[m]) fixed[m] = fixes(*members[m].program, notes[m], path, first, last);
    // The note's offset in its program's full list, which is the list `fixes` was given; Fix::note
    // is matched against that index.
    const int index = static_cast<int>(merged.note - notes[m].data());
    for (const Fix& fix : *fixed[m])
      if (fix.note == index) found.push_back({merged.program, fix, *merged.note, merged.programs});
  }
  return found;
}

std::vector<LabelCount> label_counts_across(const std::vector<Member>& members, const std::string& path) {
  // `members` must not be empty. With one member its own counts stand; with more, a label that
  // definition_of_name does not resolve keeps the first member's count.
  std::vector<LabelCount> counts = members.front().program->label_counts(path);
  if (members.size() < 2) return counts;
  for (LabelCount& count : counts) {
    const auto definition = definition_of_name(*members.front().program, path, count.name.at.line, count.name.at.begin);
    if (definition) count.references = static_cast<int>(references_across(members, *definition, false).size());
  }
  return counts;
}

// One pass over the name, moving on in the query at each match: "tkn" takes the t, k and n of
// "taken", and the name matches once the query is used up.
bool symbol_matches(std::string_view query, std::string_view name) {
  std::size_t at = 0;
  for (const char c : name)
    if (at < query.size() && lower(c) == lower(query[at])) ++at;
  return at == query.size();
}

std::vector<WorkspaceSymbol> workspace_symbols(const std::vector<Member>& members, std::string_view query) {
  std::vector<WorkspaceSymbol> found;
  std::set<std::tuple<std::string, int, std::string>> seen;
  for (const Member& member : members)
    for (const std::string& path : member.program->paths())
      for (Symbol& symbol : member.program->symbols(path)) {
        if (!symbol_matches(query, symbol.name)) continue;
        if (!seen.insert({path, symbol.line.line, symbol.name}).second) continue;
        found.push_back({member.program, path, std::move(symbol)});
      }
  // For the query "ta" both "STACK" and "taken" match, but "taken" comes first because it starts
  // with the query. Within each group names compare by their bytes, so upper case sorts before
  // lower case.
  std::stable_sort(found.begin(), found.end(), [&](const WorkspaceSymbol& a, const WorkspaceSymbol& b) {
    const bool a_first = starts_with_folded(a.symbol.name, query), b_first = starts_with_folded(b.symbol.name, query);
    if (a_first != b_first) return a_first;
    return std::tie(a.symbol.name, a.path, a.symbol.line.line) < std::tie(b.symbol.name, b.path, b.symbol.line.line);
  });
  return found;
}

}  // namespace tarnel::lsp
