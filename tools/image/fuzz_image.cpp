// libFuzzer target for tarnel-image's reading of a run: one input is a run
// of `tarnel m l` from memory, the bytes before the first "\n%%\n" being
// m.a51 and those after it a file "i" (split again: "i" and "inc/j"), which
// the sources may include. Of each run, the code ranges must cover the image
// exactly but its ORG fill, sorted and apart; the included files must be
// files of the run, each once; the dependency file must hold one line per
// name, or refuse a name that has a control character; a printed name must
// hold none; and the map must stand on lines without a control character,
// one for each label and EQU definition in each of its two tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "base/console.h"
#include "driver/face.h"
#include "image/code_ranges.h"
#include "image/dependencies.h"
#include "image/map_file.h"

namespace {

constexpr std::string_view kSeparator = "\n%%\n";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_image: %s\n", what);
  std::abort();
}

bool has_control(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The next file of the input, up to the separator or the end.
std::string_view next_file(std::string_view& input) {
  const std::size_t cut = input.find(kSeparator);
  const std::string_view file = input.substr(0, cut);
  input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + kSeparator.size());
  return file;
}

void check_ranges(const tarnel::face::Result& result) {
  const std::optional<std::vector<tarnel::image::Range>> code =
      tarnel::image::code_ranges(result.record, result.image.size());
  if (result.status != 0 || result.record.pass != 2) return;
  if (!code) fail("the statements of a clean run do not add up to its image");
  std::size_t at = 0;
  for (const tarnel::image::Range& range : *code) {
    if (range.begin >= range.end) fail("an empty range");
    if (range.begin < at || (at > 0 && range.begin == at)) fail("ranges out of order or not joined");
    if (range.end > result.image.size()) fail("a range past the image");
    for (std::size_t i = at; i < range.begin; ++i)
      if (static_cast<unsigned char>(result.image[i]) != 0xFF) fail("a byte left out that is not fill");
    at = range.end;
  }
  for (std::size_t i = at; i < result.image.size(); ++i)
    if (static_cast<unsigned char>(result.image[i]) != 0xFF) fail("a byte left out at the end that is not fill");
}

void check_dependencies(const tarnel::face::Result& result) {
  const std::vector<std::string> files = tarnel::image::included_files(result.record);
  std::set<std::string> paths;
  for (const tarnel::face::File& file : result.record.files) paths.insert(file.path);
  std::set<std::string> seen;
  for (const std::string& file : files) {
    if (!paths.count(file)) fail("an included file that is not a file of the run");
    if (!seen.insert(file).second) fail("an included file named twice");
  }
  for (const tarnel::face::Include& include : result.record.includes)
    if (include.target_file >= 0 &&
        !seen.count(result.record.files[static_cast<std::size_t>(include.target_file)].path))
      fail("an opened include left out");
  const tarnel::image::DependencyText depend = tarnel::image::dependency_text("out/m.bin", files);
  if (depend.unwritable) {
    if (!has_control(*depend.unwritable) || !depend.text.empty()) fail("a name refused without a control character");
  } else {
    std::size_t lines = 0;
    for (char c : depend.text) lines += c == '\n';
    if (lines != 3 * files.size() + 1) fail("a dependency file with lines of a name's making");
  }
  for (const std::string& file : files)
    if (has_control(tarnel::image::printable(file))) fail("a printed name with a control character");
  for (const tarnel::face::Diagnostic& diagnostic : result.record.diagnostics)
    if (has_control(tarnel::image::printable(diagnostic.message))) fail("a printed message with a control character");
}

void check_map(const tarnel::face::Result& result) {
  std::vector<std::string> names;
  for (const tarnel::face::File& file : result.record.files) names.push_back(file.name);
  const std::string text = tarnel::image::map_text(result.record, names, result.image.size());
  std::size_t rows = 0, at = 0;
  bool in_table = false;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string_view line(text.data() + at, end - at);
    if (has_control(line)) fail("a map line with a control character");
    if (line.rfind("  Name ", 0) == 0) {
      in_table = true;
    } else if (line.empty() || line.rfind("Code ranges", 0) == 0) {
      in_table = false;
    } else if (in_table && line != "  (none)") {
      ++rows;
    }
  }
  if (at != text.size()) fail("a map that does not end with a newline");
  if (rows != 2 * result.record.labels.size() + result.record.equs.size()) fail("a map row lost or added");
}

// The record tarnel-image keeps without --check gives the same outputs,
// code ranges, included files and first messages as the whole one.
void check_compact(const tarnel::face::Request& whole_request, const tarnel::face::Result& whole,
                   tarnel::Console& console) {
  tarnel::face::Request request = whole_request;
  request.texts = false;
  request.compact = true;
  request.max_diagnostics = 3;
  const tarnel::face::Result compact = tarnel::face::assemble(request, console);
  if (compact.status != whole.status || compact.image != whole.image || compact.listing != whole.listing)
    fail("a compact record's run differs from the whole one's");
  if (tarnel::image::code_ranges(compact.record, compact.image.size()) !=
      tarnel::image::code_ranges(whole.record, whole.image.size()))
    fail("a compact record's code ranges differ");
  if (tarnel::image::included_files(compact.record) != tarnel::image::included_files(whole.record))
    fail("a compact record's included files differ");
  // Its first messages are those of a whole record without texts, the
  // record the helper took before.
  request.compact = false;
  request.max_diagnostics = static_cast<std::size_t>(-1);
  const tarnel::face::Result plain = tarnel::face::assemble(request, console);
  const auto& kept = compact.record.diagnostics;
  const auto& all = plain.record.diagnostics;
  if (kept.size() + compact.record.diagnostics_dropped != all.size() || kept.size() > 3)
    fail("a compact record's messages are not counted");
  for (std::size_t i = 0; i < kept.size() && i < all.size(); ++i)
    if (kept[i].file != all[i].file || kept[i].line != all[i].line || kept[i].offset != all[i].offset ||
        kept[i].message != all[i].message || kept[i].shown != all[i].shown || kept[i].code != all[i].code)
      fail("a compact record's message differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tarnel::face::Request request = tarnel::face::request_for("m", true);
  request.sources.disk = false;
  request.sources.regular_only = true;
  request.sources.texts["m.a51"] = std::string(next_file(input));
  if (!input.empty()) request.sources.texts["i"] = std::string(next_file(input));
  if (!input.empty()) request.sources.texts["inc/j"] = std::string(input);
  // The console text is thrown away as it comes: one input can print gigabytes.
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  tarnel::Console console(nowhere);
  const tarnel::face::Result result = tarnel::face::assemble(request, console);
  check_ranges(result);
  check_dependencies(result);
  check_map(result);
  check_compact(request, result, console);
  return 0;
}
