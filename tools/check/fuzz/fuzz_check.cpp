// libFuzzer target: the checker over a run of up to three files (m.a51, and
// i and j that it may .include). Its findings must come sorted by file,
// line and column, each place and message once, every one inside the raw
// text of its file, each edit of its fix too, and each printed on one line.
#include <algorithm>
#include <set>
#include <tuple>

#include "check/check.h"
#include "fuzz_support.h"

using namespace tarnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  face::Request request = face::request_for("m.a51", true);
  request.sources.disk = false;
  for (auto& [name, text] : fuzz_support::files_of(data, size)) request.sources.texts[name] = std::move(text);
  fuzz_support::Tail tail;
  face::Result result;
  {
    Console console(tail.file());
    result = face::assemble(request, console);
  }
  const std::vector<check::Finding> findings = check::check(result);
  const face::Record& r = result.record;
  std::set<std::tuple<int, int, int, std::string>> seen;
  for (std::size_t k = 0; k < findings.size(); ++k) {
    const check::Finding& f = findings[k];
    if (k > 0 && std::tie(findings[k - 1].file, findings[k - 1].line, findings[k - 1].column) >
                     std::tie(f.file, f.line, f.column))
      fuzz_support::fail("fuzz_check", "findings out of order");
    if (!seen.insert({f.file, f.line, f.column, f.message}).second)
      fuzz_support::fail("fuzz_check", "a finding twice: " + f.message);
    if (f.file < -1 || f.file >= static_cast<int>(r.files.size()))
      fuzz_support::fail("fuzz_check", "a finding of no file");
    if (f.file >= 0) {
      const face::Text& text = r.texts[static_cast<std::size_t>(f.file)];
      const int lines = static_cast<int>(text.lines.size());
      if (f.line < 1 || f.line > lines + 1)
        fuzz_support::fail("fuzz_check", "line " + std::to_string(f.line) + " of " + std::to_string(lines));
      const int length = static_cast<int>(text.line(f.line).size());
      if (f.column < 1 || f.column > length + 1)
        fuzz_support::fail("fuzz_check", "column " + std::to_string(f.column) + " of a line of " +
                                             std::to_string(length) + ": " + f.message);
    }
    std::vector<check::Edit> edits = f.fix;  // of the fix and of every choice
    for (const check::Choice& choice : f.choices) edits.insert(edits.end(), choice.edits.begin(), choice.edits.end());
    for (const check::Related& place : f.related) {  // each place named beside it on a line of a file
      if (place.file < 0 || place.file >= static_cast<int>(r.texts.size()))
        fuzz_support::fail("fuzz_check", "a related place of no file: " + f.message);
      const face::Text& text = r.texts[static_cast<std::size_t>(place.file)];
      if (place.line < 1 || place.line > static_cast<int>(text.lines.size()) + 1 || place.column < 1 ||
          place.column > static_cast<int>(text.line(place.line).size()) + 1)
        fuzz_support::fail("fuzz_check", "a related place past its text: " + f.message);
    }
    for (const check::Edit& e : edits) {  // each edit of a fix inside the raw text of its file
      if (e.file < 0 || e.file >= static_cast<int>(r.texts.size()))
        fuzz_support::fail("fuzz_check", "an edit of no file: " + f.message);
      const face::Text& text = r.texts[static_cast<std::size_t>(e.file)];
      if (e.line < 1 || e.line > static_cast<int>(text.lines.size()))
        fuzz_support::fail("fuzz_check", "an edit of no line: " + f.message);
      const int length = static_cast<int>(text.line(e.line).size());
      if (e.column < 1 || e.length < 0 || e.column + e.length > length + 1)
        fuzz_support::fail("fuzz_check", "an edit past its line: " + f.message);
    }
    const std::string line = check::format(result, f);
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
      fuzz_support::fail("fuzz_check", "a control character in a finding: " + line);
  }
  return 0;
}
