// The program loader: the kind of file by its name, then the image, the
// HEX reader, or an assembly through the library's face.
#include "sim/program.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "driver/face.h"
#include "sim/intel_hex.h"

namespace tarnel::sim {
namespace {

// Fills the caller's 64 KB code array from a file and reports the outcome in a Program. The name's
// extension picks the path: an image or HEX file is read whole by read_file before it goes into
// the array, and other names go to load_source, which assembles and also builds the map from code
// address to source line. A failure is a text in Program::error, so a caller checks that before it
// uses the code.
enum class Kind { image, hex, source };

// Only the name's letters are folded to lower case, so the suffix must be given in lower case:
// P.HEX matches ".hex".
bool ends_with(const std::string& name, const char* suffix) {
  const std::string s(suffix);
  if (name.size() < s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = name[name.size() - s.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != s[i]) return false;
  }
  return true;
}

Kind kind_of(const std::string& name) {
  if (ends_with(name, ".bin")) return Kind::image;
  if (ends_with(name, ".hex")) return Kind::hex;
  return Kind::source;
}

// An empty file still gives true with empty bytes, so load_program can tell it from one that
// cannot be opened. On false, bytes keeps its old value.
bool read_file(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  bytes = std::move(text).str();
  return true;
}

/// The line that ends `statement` with its tabs as blanks, as the listing
/// shows it, without the white space around it.
std::string source_text(const face::Record& record, const face::Statement& statement) {
  if (statement.file < 0 || static_cast<std::size_t>(statement.file) >= record.texts.size()) return {};
  std::string_view text = record.texts[static_cast<std::size_t>(statement.file)].line(statement.line);
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  std::string shown(text);
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  return shown;
}

Program load_source(const std::string& name, std::array<std::uint8_t, 65536>& code) {
  Program program;
  const face::Result result = face::assemble(face::request_for(name));
  // Taken before the checks below, so the assembler's messages reach the caller even when the
  // assembly failed.
  program.console = result.console;
  if (result.status != 0 || !result.has_image) {
    program.error = name + ": the assembly failed";
    return program;
  }
  if (result.image.empty()) {
    program.error = name + ": the program is empty";
    return program;
  }
  for (std::size_t i = 0; i < result.image.size() && i < code.size(); ++i)
    code[i] = static_cast<std::uint8_t>(result.image[i]);
  for (const face::File& file : result.record.files) program.files.push_back(file.name);
  program.origins.assign(65536, Origin{});
  for (const face::Statement& statement : result.record.statements) {
    // Statements without code bytes are skipped; otherwise one could overwrite the origin of the
    // instruction at the same address.
    if (!statement.listed || statement.size <= 0) continue;
    program.origins[statement.address] =
        Origin{statement.file, statement.line, static_cast<int>(program.texts.size())};
    // Pushed after the origin was stored: the size read there is the index this text now gets.
    program.texts.push_back(source_text(result.record, statement));
  }
  return program;
}

}  // namespace

Program load_program(const std::string& name, std::array<std::uint8_t, 65536>& code) {
  const Kind kind = kind_of(name);
  if (kind == Kind::source) return load_source(name, code);
  Program program;
  std::string bytes;
  if (!read_file(name, bytes)) {
    program.error = name + ": cannot be read";
  } else if (bytes.empty()) {
    program.error = name + ": the file is empty";
  } else if (kind == Kind::image) {
    if (bytes.size() > code.size()) {
      program.error = name + ": the image is larger than 64 KB";
    } else {
      std::copy(bytes.begin(), bytes.end(), code.begin());
    }
  } else {
    const HexResult hex = read_intel_hex(bytes, code);
    if (!hex.error.empty()) {
      program.error = name + ": " + hex.error;
    } else if (hex.bytes == 0) {
      // Reached by a file that is well formed but has no data bytes, such as a lone end-of-file
      // record.
      program.error = name + ": the file holds no data";
    }
  }
  return program;
}

}  // namespace tarnel::sim
