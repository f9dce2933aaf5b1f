// libFuzzer target: one input is a whole run of `tarnel m l` (both passes,
// listing on). The bytes before the first "\n%%\n" are m.a51, the rest is a
// file named "i" that m.a51 (or "i" itself) may .include. Each input runs
// as the program runs and with the scanner's in-place paths off (both passes
// reading the text), then with pass 2 reading the text again instead of
// taking the tokens that pass 1 recorded (for an input whose first byte is
// odd, both ways without the listing): the runs compared must print, return
// and write exactly the same.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/assembler.h"

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
constexpr const char* kFiles[] = {"m.a51", "i", "m.bin", "m.lst"};

// The console text goes to a stream that keeps only its last 4 KB: a
// Console without a sink would hold it all, and one input can make
// gigabytes of diagnostics (each one shows its whole processed line).
std::string tail;
std::size_t printed = 0;  // all that was written, kept or not

ssize_t tail_write(void*, const char* data, size_t size) {
  printed += size;
  tail.append(data, size);
  if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
  return static_cast<ssize_t>(size);
}

FILE* console_sink = nullptr;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_assemble: %s\n", what);
  abort();
}

int count_entries(const char* folder) {
  DIR* dir = opendir(folder);
  if (!dir) fail("cannot list a folder");
  int n = 0;
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
  closedir(dir);
  return n;
}

void write_file(const char* name, std::string_view bytes) {
  FILE* f = fopen(name, "wb");
  if (!f) fail("cannot write an input file");
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("cannot write an input file");
  fclose(f);
}

// An input may name any file in a string; keep it from the endless or
// blocking ones (devices, kernel files) outside the scratch folder.
bool names_system_files(std::string_view input) {
  for (std::string_view bad : {"/dev", "/proc", "/sys", "/run"})
    if (input.find(bad) != std::string_view::npos) return true;
  return false;
}

// True when `t` ends with the summary, exactly as printed, whose error count
// gives `status` (at most 255).
bool ends_with_summary(const std::string& t, int status) {
  const std::size_t count_end = t.rfind(" errors\nlast code location 0x");
  if (count_end == std::string::npos) return false;
  const std::size_t start = t.rfind('\n', count_end);
  if (start == std::string::npos) return false;
  int errors = -1;
  unsigned code = 0, data = 0;
  if (std::sscanf(t.c_str() + start, "\n%d errors\nlast code location 0x%4X\nlast data location 0x%4X", &errors, &code,
                  &data) != 3)
    return false;
  char expected[128];
  std::snprintf(expected, sizeof expected, "\n%d errors\nlast code location 0x%04X\nlast data location 0x%04X\n\n",
                errors, code, data);
  return t.compare(start, std::string::npos, expected) == 0 && errors >= 0 && status == (errors < 255 ? errors : 255);
}

// The whole content of `name`, or "(none)" when it cannot be read.
std::string read_file(const char* name) {
  FILE* f = fopen(name, "rb");
  if (!f) return "(none)";
  std::string bytes;
  char block[1 << 14];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  fclose(f);
  return bytes;
}

// What one run shows: its status, the console's length and tail, the image
// and the listing.
struct Outcome {
  int status;
  std::size_t printed;
  std::string tail, image, listing;
  bool operator==(const Outcome&) const = default;
};

Outcome run_once(tarnel::ScanPaths paths, tarnel::PassTwo pass_two = tarnel::PassTwo::kReplay, bool listing = true) {
  tail.clear();
  printed = 0;
  const char* argv[] = {"tarnel", "m", "l", nullptr};
  int status;
  {
    tarnel::Console console(console_sink);
    status = tarnel::tarnel_main(listing ? 3 : 2, argv, console, paths, pass_two);
  }
  Outcome outcome{status, printed, tail, read_file("m.bin"), read_file("m.lst")};
  unlink("m.bin");
  unlink("m.lst");
  return outcome;
}

std::string scratch;
int home_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private scratch folder, made once; every input runs inside it, and
  // libFuzzer's own paths stay relative to the folder it was started in.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  scratch = std::string(base) + "/tarnel-fuzz-XXXXXX";
  if (!mkdtemp(scratch.data())) fail("cannot make the scratch folder");
  home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home_fd < 0) fail("cannot open the start folder");
  std::atexit([] { rmdir(scratch.c_str()); });
  static cookie_io_functions_t io = {nullptr, tail_write, nullptr, nullptr};
  console_sink = fopencookie(nullptr, "w", io);
  if (!console_sink) fail("cannot make the console stream");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (names_system_files(input)) return -1;
  const int open_fds = count_entries("/proc/self/fd");

  if (chdir(scratch.c_str()) != 0) fail("cannot enter the scratch folder");
  const std::size_t cut = input.find(kSeparator);
  write_file("m.a51", input.substr(0, cut));
  write_file("i", cut == std::string_view::npos ? std::string_view() : input.substr(cut + kSeparator.size()));

  const Outcome character_rules = run_once(tarnel::ScanPaths::kCharacterRulesOnly, tarnel::PassTwo::kReread);
  const Outcome in_place = run_once(tarnel::ScanPaths::kInPlace);
  if (!(in_place == character_rules)) fail("the scanner's in-place paths and its character rules disagree");
  // Without a listing a message's line is built again from its file: an
  // input whose first byte is odd holds the two ways to each other so.
  if (size > 0 && (data[0] & 1) != 0) {
    const Outcome replayed = run_once(tarnel::ScanPaths::kInPlace, tarnel::PassTwo::kReplay, false);
    const Outcome reread = run_once(tarnel::ScanPaths::kInPlace, tarnel::PassTwo::kReread, false);
    if (!(replayed == reread)) fail("pass 2 taking the recorded tokens and pass 2 reading the text disagree");
  } else {
    const Outcome reread = run_once(tarnel::ScanPaths::kInPlace, tarnel::PassTwo::kReread);
    if (!(in_place == reread)) fail("pass 2 taking the recorded tokens and pass 2 reading the text disagree");
  }
  const int status = in_place.status;

  const bool fatal =
      status == 1 && (tail.ends_with("fatal: symbol table overflow - TARNEL aborted\n") ||
                      tail.ends_with("fatal: out of memory - TARNEL aborted\n") || tail.ends_with("Internal Err2\n"));
  if (!fatal && !ends_with_summary(tail, status)) fail("the run did not end with its summary or a fatal message");

  // Nothing is left behind: no file but the four of the run, no open file.
  for (const char* name : kFiles) unlink(name);
  if (count_entries(".") != 0) fail("the run left a file behind");
  if (fchdir(home_fd) != 0) fail("cannot go back to the start folder");
  if (count_entries("/proc/self/fd") != open_fds) fail("the run left a file open");
  return 0;
}
