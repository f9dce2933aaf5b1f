// Memory over a long session: 2 000 edits of an example program, each
// assembled and published, some hovered, hold no more memory at the end
// than after the first 200. Live heap bytes are counted by this program's
// own operator new and delete.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "lsp/session.h"

namespace {

std::atomic<long long> live_bytes{0};

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  live_bytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  live_bytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace tarnel::lsp {
namespace {

using json = nlohmann::json;

std::string example(const char* name) {
  std::ifstream in(std::string(TARNEL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Memory, StaysFlatOverALongSessionOfEdits) {
  testing::Session s;
  s.start();
  const std::string main = "file:///w/clock.a51";
  s.open("file:///w/board.inc", example("board.inc"));
  s.open(main, example("clock.a51"));
  s.drain();
  ASSERT_FALSE(s.published(main).empty());
  s.take();

  long long after_warm_up = 0;
  for (int edit = 1; edit <= 2000; ++edit) {
    // Line 60 gains an error and loses it again, edit by edit.
    const bool plant = edit % 2 == 1;
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", main}, {"version", edit + 1}}},
              {"contentChanges",
               {{{"range",
                  {{"start", {{"line", 60}, {"character", 0}}}, {"end", {{"line", 60}, {"character", plant ? 0 : 4}}}}},
                 {"text", plant ? "FOO " : ""}}}}});
    s.drain();
    if (edit % 10 == 0) {
      s.request("textDocument/hover", testing::Session::at(main, 63, 14));
      s.request("textDocument/references", testing::Session::at(main, 63, 14));
    }
    ASSERT_FALSE(s.published(main).empty()) << "edit " << edit;
    s.take();
    if (edit == 200) after_warm_up = live_bytes.load();
  }
  const long long at_end = live_bytes.load();
  EXPECT_LE(at_end, after_warm_up + 16 * 1024)
      << "live heap bytes after 200 edits: " << after_warm_up << ", after 2000: " << at_end;
}

}  // namespace
}  // namespace tarnel::lsp
