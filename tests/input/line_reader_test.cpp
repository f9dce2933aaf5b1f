// The characters the line reader hands out, file by file, and push-back.
#include "input/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/diagnostics.h"
#include "input/equ.h"

namespace tarnel {
namespace {

class LineReaderTest : public testing::Test {
 protected:
  // Call it before the first read. The bytes go through a real temporary file, whose name is
  // removed as soon as SourceFile has it open.
  void open(const std::string& bytes) {
    char name[] = "/tmp/tarnel-reader-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    source.src_file = SourceFile::open(name);
    source.src_file_name = "t.a51";
    unlink(name);
    ASSERT_TRUE(source.src_file);
    run.pass = 1;
  }
  std::vector<int> read(int n) {
    std::vector<int> out;
    // -1 is stored like any character and does not end the loop, so a test can read on past an end
    // of file.
    for (int i = 0; i < n; ++i) out.push_back(reader.myfgetc());
    return out;
  }

  // Members are built in the order they stand here, and the later ones are constructed from the
  // earlier, so keep this order.
  Console console;
  RunState run;
  CurrentSource source;
  Diagnostics diag{console};
  EquTable equ{run, diag};
  LineReader reader{run, source, equ, diag};
};

TEST_F(LineReaderTest, EmptyFileGivesEndOfFileAndCountsEachAttempt) {
  open("");
  EXPECT_EQ(reader.myfgetc(), -1);
  EXPECT_EQ(source.src_line, 1);
  EXPECT_EQ(reader.myfgetc(), -1);
  EXPECT_EQ(source.src_line, 2);
}

TEST_F(LineReaderTest, LastLineWithoutNewlineEndsWithMarkerThenNewline) {
  open("abc");
  EXPECT_EQ(read(6), (std::vector<int>{'a', 'b', 'c', -1, '\n', -1}));
  EXPECT_EQ(reader.line(), "abc\n");  // the marker is not part of the text
}

TEST_F(LineReaderTest, TextModeDropsCarriageReturnsAndStopsAt1A) {
  // The literal is split because a hex escape takes every hex digit after it: "\x1Ac" would be one
  // escape, not 0x1A and 'c'.
  open(
      "a\r\nb\x1A"
      "c\n");
  EXPECT_EQ(read(6), (std::vector<int>{'a', '\n', 'b', -1, '\n', -1}));
}

TEST_F(LineReaderTest, HighBytesAreCharactersNotEndOfFile) {
  open("\xFF\x80\n");
  // As a signed char 0xFF would be -1, the end-of-file value, so the bytes must come out as 255
  // and 128.
  EXPECT_EQ(read(4), (std::vector<int>{0xFF, 0x80, '\n', -1}));
}

TEST_F(LineReaderTest, PushBackReturnsTheCharacterAgainAlsoAtTheMarker) {
  open("ab");
  EXPECT_EQ(reader.myfgetc(), 'a');
  reader.myungetc('a');
  EXPECT_EQ(read(3), (std::vector<int>{'a', 'b', -1}));
  reader.myungetc(-1);
  EXPECT_EQ(read(2), (std::vector<int>{-1, '\n'}));
}

TEST_F(LineReaderTest, PushBackBeforeTheLineStartIsFatal) {
  open("x\n");
  EXPECT_EQ(reader.myfgetc(), 'x');
  // One character was read, so this push-back is back at the line start and the next one has
  // nowhere to go.
  reader.myungetc('x');
  try {
    reader.myungetc('x');
    FAIL() << "no fatal error";
  } catch (const Fatal& fatal) {
    EXPECT_EQ(fatal.message, "Internal Err2\n");
  }
}

TEST_F(LineReaderTest, DefinitionLinesAreSwallowedAndCounted) {
  open("a\nX EQU 5\nX\n");
  EXPECT_EQ(read(4), (std::vector<int>{'a', '\n', '5', '\n'}));
  EXPECT_EQ(source.src_line, 3);
}

}  // namespace
}  // namespace tarnel
