// One source assembled many times in one process: resident memory and the
// number of open files stay flat from run to run.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TARNEL_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNEL_SOAK_SANITIZED 1
#endif
#endif
#ifndef TARNEL_SOAK_SANITIZED
#define TARNEL_SOAK_SANITIZED 0
#endif
constexpr bool kSanitized = TARNEL_SOAK_SANITIZED;

long resident_bytes() {
  long size = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes operator new has handed out and not got back (the assembler
// allocates through it alone). They are counted as they go, not asked of
// the allocator, which counts the freed blocks it keeps for reuse as in use;
// how many it keeps drifts with the sizes and the order of earlier frees.
std::atomic<long> live_bytes{0};

long heap_in_use() { return live_bytes.load(std::memory_order_relaxed); }

int open_files() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A program of some 600 lines that uses every table: EQU names, global and
// local labels, an included file, code and data, and a listing.
void write_program(const fs::path& dir) {
  std::ofstream defs(dir / "defs.inc");
  for (int i = 0; i < 50; ++i) defs << "K" << i << " EQU " << i * 3 << "\n";
  std::ofstream prog(dir / "prog.a51");
  prog << ".include \"defs.inc\"\nDATA 30h\n";
  for (int i = 0; i < 20; ++i) prog << "V" << i << ": DS 2\n";
  for (int i = 0; i < 100; ++i) {
    prog << "Sub" << i << ": MOV A,#K" << i % 50 << " ; entry " << i << "\n"
         << "_1: DJNZ R7,_1b\n"
         << " ADD A,V" << i % 20 << "\n"
         << " SJMP _1f\n"
         << "_1: LCALL Sub" << (i + 1) % 100 << "\n"
         << " DB 'text', 0, K" << i % 50 << "\n";
  }
}

TEST(Soak, MemoryAndOpenFilesStayFlat) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers keep freed memory aside; RSS says nothing there";
  const tarnel::tests::ScratchFolder scratch;
  write_program(scratch.path());

  const std::vector<std::string> args{"prog", "l"};
  auto run = [&] {
    const tarnel::tests::RunResult r = scratch.run(args);
    EXPECT_EQ(r.status, 0) << r.console;
  };
  for (int i = 0; i < 20; ++i) run();  // warm-up: the allocator settles
  const int files_before = open_files();
  const long before = resident_bytes();
  const long heap_before = heap_in_use();
  for (int i = 0; i < 200; ++i) run();
  const long heap_after = heap_in_use();
  const long after = resident_bytes();
  const int files_after = open_files();

  ASSERT_GT(before, 0);
  // Resident memory, with a generous margin for the allocator; the heap in
  // use must come back to the byte, so that even one name kept per run shows.
  EXPECT_LT(after - before, 2L << 20) << "resident before " << before << ", after " << after;
  EXPECT_EQ(heap_after, heap_before);
  EXPECT_EQ(files_after, files_before);
}

}  // namespace

#if !TARNEL_SOAK_SANITIZED
// The whole test program allocates through these (the other forms of new
// and delete forward to them); the sanitizers keep their own.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  live_bytes.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  live_bytes.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#endif
