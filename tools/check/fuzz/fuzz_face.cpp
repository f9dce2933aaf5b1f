// libFuzzer target: the face over a run of up to three files (m.a51, and i
// and j that it may .include), with a listing. Every position of the record
// must be inside its file's text; the run from memory and the run from a
// disk folder (another than the current one, outputs to files) must print,
// return, write and record the same; the status must be what the summary
// says.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/face.h"
#include "fuzz_support.h"

using namespace tarnel;

namespace {

void fail(const std::string& what) { fuzz_support::fail("fuzz_face", what); }

// The scratch folder, removed with what is in it when the fuzzer ends.
char scratch[] = "/tmp/fuzz_face.XXXXXX";

void remove_scratch() {
  const std::string sub = std::string(scratch) + "/sub";
  for (const char* name : {"m.a51", "i", "j", "m.bin", "m.lst"}) unlink((sub + "/" + name).c_str());
  rmdir(sub.c_str());
  rmdir(scratch);
}

std::string folder() {
  static const std::string made = [] {
    if (!mkdtemp(scratch)) fail("no scratch folder");
    const std::string sub = std::string(scratch) + "/sub";
    mkdir(sub.c_str(), 0700);
    std::atexit(remove_scratch);
    return sub;
  }();
  return made;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void check_inside(const face::Record& r) {
  const int files = static_cast<int>(r.files.size());
  if (r.texts.size() != r.files.size()) fail("texts and files differ in number");
  auto lines = [&](int file) {
    if (file < 0 || file >= files) fail("a position in no file");
    return static_cast<int>(r.texts[static_cast<std::size_t>(file)].lines.size());
  };
  auto on_a_line = [&](int file, int line, const char* what) {
    if (line < 1 || line > std::max(lines(file), 1)) fail(std::string(what) + " past the text");
  };
  for (const auto& d : r.diagnostics) {
    if (d.line < 1 || d.line > lines(d.file) + 1) fail("a message past the text: " + d.message);
    const int length = static_cast<int>(r.texts[static_cast<std::size_t>(d.file)].line(d.line).size());
    if (d.column < 0 || d.column > length + 1) fail("a message's column past its line: " + d.message);
    if (d.offset < 0 || d.offset > static_cast<int>(d.shown.size())) fail("an offset past the line shown");
    if (d.code == face::Code::none) fail("a message without its code: " + d.message);
  }
  for (const auto& s : r.statements) on_a_line(s.file, s.line, "a statement");
  for (const auto& l : r.labels) on_a_line(l.file, l.line, "a label");
  for (const auto& e : r.equs) on_a_line(e.file, e.line, "an EQU definition");
  for (const auto& c : r.cuts) on_a_line(c.file, c.line, "a cut");
  for (const auto& i : r.includes) {
    on_a_line(i.file, i.line, "an include");
    const int length = static_cast<int>(r.texts[static_cast<std::size_t>(i.file)].line(i.line).size());
    if (i.column < 0 || i.column + i.length > length + 1) fail("an include's name past its line");
    if (i.target_file < -1 || i.target_file >= files) fail("an include of no file");
  }
  for (int f = 0; f < files; ++f) {
    const face::Tokens found = face::tokens(r, f);
    const face::Text& text = r.texts[static_cast<std::size_t>(f)];
    for (const auto& t : found.tokens) {
      const int length = static_cast<int>(text.line(t.line).size());
      if (t.line < 1 || t.line > lines(f) || t.column < 1 || t.length < 0 || t.column - 1 + t.length > length ||
          t.text_column < t.column || t.text_column + t.text_length > t.column + t.length)
        fail("a token past its line");
    }
  }
}

// What a record says, for the two runs to compare.
std::string facts(const face::Record& r) {
  std::string out = std::to_string(r.pass) + " " + r.stopped + "\n";
  for (const auto& f : r.files) out += "file " + f.name + "\n";
  for (const auto& d : r.diagnostics)
    out += "d " + std::to_string(d.file) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
           d.message + "\n";
  for (const auto& s : r.statements) {
    out += "s " + std::to_string(s.file) + ":" + std::to_string(s.line) + " " + std::to_string(s.address) + " " +
           std::to_string(s.size) + " ";
    for (const std::uint8_t b : r.bytes(s)) out += static_cast<char>(b);
    out += "\n";
  }
  for (const auto& l : r.labels) out += "l " + l.name + " " + std::to_string(l.value) + "\n";
  for (const auto& e : r.equs) out += "e " + e.name + " " + e.text + "\n";
  for (const auto& i : r.includes) out += "i " + i.target + " " + std::to_string(i.target_file) + "\n";
  for (const auto& c : r.cuts) out += "c " + std::to_string(c.line) + " " + std::to_string(c.value) + "\n";
  return out;
}

// The summary's error count, or -1 when the run printed none.
int summary_errors(const std::string& console) {
  const std::size_t at = console.rfind(" errors\nlast code location");
  if (at == std::string::npos) return -1;
  std::size_t start = console.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return std::atoi(console.substr(start, at - start).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files = fuzz_support::files_of(data, size);
  face::Request memory = face::request_for("m.a51", true);
  memory.sources.disk = false;
  for (const auto& [name, text] : files) memory.sources.texts[name] = text;
  fuzz_support::Tail memory_tail;
  face::Result in_memory;
  {
    Console console(memory_tail.file());
    in_memory = face::assemble(memory, console);
  }
  check_inside(in_memory.record);
  const int errors = summary_errors(memory_tail.text());
  if (errors >= 0 && in_memory.status != std::min(errors, 255)) fail("the status is not the summary's count");
  if (errors < 0 && in_memory.status != 1) fail("a run without its summary did not fail");

  // The same from the disk, in another folder, the outputs written there;
  // but for a name through "..", which the texts in memory match lexically,
  // whatever the folders on the disk are.
  for (const auto& inc : in_memory.record.includes)
    if (inc.target.find("..") != std::string::npos) return 0;
  const std::string dir = folder();
  for (const char* name : {"m.a51", "i", "j", "m.bin", "m.lst"}) unlink((dir + "/" + name).c_str());
  for (const auto& [name, text] : files) write(dir + "/" + name, text);
  face::Request disk = face::request_for("m.a51", true);
  disk.sources.folder = dir;
  disk.sources.regular_only = true;
  disk.outputs = face::Outputs::files;
  fuzz_support::Tail disk_tail;
  face::Result on_disk;
  {
    Console console(disk_tail.file());
    on_disk = face::assemble(disk, console);
  }
  check_inside(on_disk.record);
  if (on_disk.status != in_memory.status) fail("the statuses differ");
  if (disk_tail.text() != memory_tail.text()) fail("the console texts differ");
  if (in_memory.has_image && read(dir + "/m.bin") != in_memory.image) fail("the images differ");
  if (in_memory.has_listing && read(dir + "/m.lst") != in_memory.listing) fail("the listings differ");
  std::string memory_facts = facts(in_memory.record), disk_facts = facts(on_disk.record);
  if (memory_facts != disk_facts) fail("the records differ:\n" + memory_facts + "--\n" + disk_facts);
  return 0;
}
