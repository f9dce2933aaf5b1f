// Answers over the several programs that read one file: the places of a
// name in every one of them, a rename that every one of them takes, the
// notes of a shared file, and the symbols of the whole workspace. It takes
// the programs' analyses and gives plain data, each place with the program
// whose text gives its columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/actions.h"
#include "lsp/program.h"

namespace tarnel::lsp {

/// One of the programs asked: its analysis and the short name the user
/// knows it by ("clock.a51").
struct Member {
  const Program* program;
  std::string name;
};

/// A place, and the program that found it.
struct Found {
  const Program* program;
  Place place;
};

/// Where the name at a position of `program` is defined, when it is a
/// label or EQU name the program defines; none for anything else (a local
/// label, an include, a reserved word).
std::optional<Place> definition_of_name(const Program& program, const std::string& path, int line, int column);

/// Every place of the name defined at `definition`, in every member that
/// reads its file, each place once, in the members' order.
std::vector<Found> references_across(const std::vector<Member>& members, const Place& definition, bool with_definition);

struct Renamed {
  const Program* program;
  Edit edit;
};

/// The edits of a rename of the name defined at `definition` in every
/// member, each place once; refused when any member refuses it. The first
/// member is the program the request came from: its refusal stands as it
/// is, another's names that program ("... (in blink.a51)").
std::variant<std::vector<Renamed>, Refusal> rename_across(const std::vector<Member>& members, const Place& definition,
                                                          std::string_view new_name);

/// The notes one file gets from several programs, each note once. A note
/// that not every member gives names the members that give it: "... (in
/// clock.a51)", at most three names, then "and N more".
struct Given {
  const Program* program;
  std::string name;
  std::vector<const Note*> notes;  // on the file, in order
};
struct Merged {
  const Program* program;  // the first that gave it
  const Note* note;
  std::string signature;  // the note written out, to compare lists of notes
  std::string programs;   // "(in clock.a51)", or empty when every member gives it
};
std::vector<Merged> merge_notes(const std::vector<Given>& given);

/// The quick fixes of the notes of `path` on the lines `first` to `last`
/// (from 0) that the members give, each note once as `merge_notes` shows
/// it: a note that only some members give is mended with the fixes of the
/// first member that gives it.
struct SharedFix {
  const Program* program;  // whose text gives the edits' columns
  Fix fix;
  Note note;             // the note it mends, as that program gives it
  std::string programs;  // as in Merged
};
std::vector<SharedFix> fixes_across(const std::vector<Member>& members, const std::string& path, int first, int last);

/// The labels of `path` in the first member with their numbers of
/// references in every member, each place once, as references_across finds
/// them; a local label's in the first member alone.
std::vector<LabelCount> label_counts_across(const std::vector<Member>& members, const std::string& path);

/// True when `query` matches `name` as a workspace symbol: its letters in
/// order, any letter case (an empty query matches every name).
bool symbol_matches(std::string_view query, std::string_view name);

struct WorkspaceSymbol {
  const Program* program;
  std::string path;
  Symbol symbol;
};

/// The labels and EQU names of the members that match `query`, each
/// definition (file, line, name) once: those that start with the query
/// first, then by name, then by file and line.
std::vector<WorkspaceSymbol> workspace_symbols(const std::vector<Member>& members, std::string_view query);

}  // namespace tarnel::lsp
