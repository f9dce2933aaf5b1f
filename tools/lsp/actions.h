// What the server explains and offers beside the notes, from a Program:
// the quick fixes of the notes on a stretch of a file, each note's code and
// the other places it is about, in plain data (paths, lines from 0, byte
// columns of the raw text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/program.h"

namespace tarnel::lsp {

/// A quick fix of one note: its edits make the note go away.
struct Fix {
  std::string title;
  int note;        // the index in Program::notes()
  bool preferred;  // the one plain fix the message states (not a guess among several)
  std::vector<Edit> edits;
};

/// The fixes of the notes of `path` that touch the lines `first` to `last`
/// (counted from 0): each fix a checker's finding states, each of the
/// choices it offers, and for an unknown label the nearest defined names.
std::vector<Fix> fixes(const Program& program, const std::vector<Note>& notes, const std::string& path, int first,
                       int last);

/// The names nearest to `word` of the labels and EQU names the program
/// defines, nearest first, at most `most` of them.
std::vector<std::string> nearest_names(const Program& program, std::string_view word, std::size_t most = 5);

/// The name of an assembler's message code ("unknown_label"); empty for
/// Code::none.
std::string_view code_name(face::Code code);

/// Another place a note is about, and what is there.
struct Related {
  Place place;
  std::string message;
};

std::vector<Related> related(const Program& program, const Note& note);

}  // namespace tarnel::lsp
