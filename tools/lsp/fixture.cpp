// The fixture split into files, the cursor taken out, the run in memory.
#include "lsp/fixture.h"

#include "lsp/workspace.h"

namespace tarnel::lsp::testing {

// Turns one annotated string into an in-memory program and prints places in it for tests to
// compare. parse_fixture collects the rows under each heading, and its texts and main path feed
// assemble_fixture, while show reads the same texts to recover the word at a place. Lines and
// columns are kept from 0, columns in bytes; only show adds one to the line.
Fixture parse_fixture(std::string_view text) {
  Fixture fixture;
  std::string* current = nullptr;
  std::string current_path;
  int line = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(row.size());
    if (row.starts_with("=== ")) {
      std::string_view name = row.substr(4);
      while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.remove_suffix(1);
      current_path = std::string(kFolder) + "/" + std::string(name);
      // The pointer stays valid as later files are added, since a std::map does not move its
      // elements.
      current = &fixture.texts[current_path];
      if (fixture.main.empty()) fixture.main = current_path;
      line = 0;
      continue;
    }
    if (!current) continue;
    std::string copy(row);
    if (const std::size_t cursor = copy.find("<|>"); cursor != std::string::npos) {
      // The marker is cut out before the row is stored, so the column is the byte offset of what
      // followed it.
      copy.erase(cursor, 3);
      fixture.cursor_path = current_path;
      fixture.line = line;
      fixture.column = static_cast<int>(cursor);
    }
    *current += copy;
    ++line;
  }
  return fixture;
}

Program assemble_fixture(const Fixture& fixture) {
  face::Request request = face::request_for(fixture.main.substr(fixture.main.rfind('/') + 1));
  request.sources.folder = kFolder;
  request.sources.texts = fixture.texts;
  request.sources.disk = false;
  face::Result result = face::assemble(request);
  // Has to run before `result` is moved into the Program.
  std::vector<check::Finding> findings = check::check(result);
  return Program(fixture.main, std::move(result), std::move(findings));
}

std::string show(const Fixture& fixture, const Place& place) {
  std::string word;
  if (auto it = fixture.texts.find(place.path); it != fixture.texts.end()) {
    const face::Text text = face::read_text(it->second);
    word = std::string(
        text.line(place.at.line + 1)
            .substr(static_cast<std::size_t>(place.at.begin), static_cast<std::size_t>(place.at.end - place.at.begin)));
  }
  return place.path.substr(place.path.rfind('/') + 1) + ":" + std::to_string(place.at.line + 1) + " " + word;
}

}  // namespace tarnel::lsp::testing
