// Block reads keep the text-mode rules wherever a line falls: carriage
// returns dropped, 0x1A ending the file, lines cut at the room given; a
// file on disk and a text in memory read alike.
#include "input/source_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace tarnel {
namespace {

std::unique_ptr<SourceFile> open_on_disk(const std::string& bytes) {
  char name[] = "/tmp/tarnel-source-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return nullptr;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  auto file = written ? SourceFile::open(name) : nullptr;
  unlink(name);
  return file;
}

// What read_line must return, call by call: the text as a byte-by-byte
// text-mode read gives it, cut after each newline and after `room` bytes.
std::vector<std::string> expected_lines(const std::string& bytes, int room) {
  std::string text;
  for (char c : bytes) {
    if (c == 0x1A) break;
    if (c != '\r') text += c;
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    line += c;
    if (c == '\n' || static_cast<int>(line.size()) == room) lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each test runs on a file on disk and on the same bytes in memory.
class SourceFileTest : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<SourceFile> open_bytes(const std::string& bytes) {
    if (!GetParam()) return open_on_disk(bytes);
    held_ = bytes;
    return SourceFile::from_text(held_);
  }

 private:
  std::string held_;
};

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, SourceFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "memory" : "disk"; });

std::vector<std::string> read_lines(SourceFile& file, int room) {
  std::vector<std::string> lines;
  std::vector<char> buffer(room + SourceFile::kWritePast);
  for (int n; (n = file.read_line(buffer.data(), room)) > 0;) lines.emplace_back(buffer.data(), n);
  return lines;
}

TEST_P(SourceFileTest, LinesMatchAByteByByteTextModeRead) {
  // Lines of every length around the room, ended by LF, CR LF or CR CR LF,
  // with lone carriage returns inside and 0x1A now and then; over several
  // blocks, so that line ends and carriage returns fall on block edges.
  std::mt19937 random(51);
  const std::vector<std::string> ends = {"\n", "\r\n", "\r\n", "\r\r\n", "\n\r"};
  for (int trial = 0; trial < 40; ++trial) {
    std::string bytes;
    while (bytes.size() < 40000) {
      const int length = std::uniform_int_distribution<int>(0, 300)(random);
      for (int i = 0; i < length; ++i) {
        const int pick = std::uniform_int_distribution<int>(0, 99)(random);
        bytes += pick == 0 ? '\r' : static_cast<char>('a' + pick % 26);
      }
      bytes += ends[std::uniform_int_distribution<int>(0, static_cast<int>(ends.size()) - 1)(random)];
    }
    if (trial % 4 == 3) bytes.insert(std::uniform_int_distribution<std::size_t>(0, bytes.size())(random), 1, 0x1A);
    auto file = open_bytes(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_lines(*file, 256), expected_lines(bytes, 256)) << "trial " << trial;
  }
}

TEST_P(SourceFileTest, DosLinesAtTheRoomsEdge) {
  // 255 bytes and CR LF fit a room of 256 with the newline; 256 bytes fill
  // it, and the newline comes alone.
  for (int length : {0, 1, 31, 32, 254, 255, 256, 257}) {
    const std::string bytes = std::string(length, 'x').append("\r\ny\r\n");
    auto file = open_bytes(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_lines(*file, 256), expected_lines(bytes, 256)) << "length " << length;
  }
}

TEST_P(SourceFileTest, DosLineEndOnTheEdgeOfABlock) {
  // The reads take 16 KB: the carriage return falls on the last byte of
  // the first, the one before it, and the first of the second.
  for (int cr_at : {16382, 16383, 16384}) {
    std::string bytes;
    while (static_cast<int>(bytes.size()) + 100 < cr_at) bytes.append(97, 'f').append("\r\n");
    bytes.append(cr_at - bytes.size(), 'x').append("\r\nlast\r\n");
    auto file = open_bytes(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_lines(*file, 256), expected_lines(bytes, 256)) << "carriage return at " << cr_at;
  }
  // The file ends with a carriage return, the last read short: the byte
  // after it in the buffer is still the first read's newline there.
  std::string bytes;
  while (bytes.size() < 16384) bytes.append(127, 'f').append("\n");
  bytes.append("a\n").append(124, 'x').append("\r");
  ASSERT_EQ(bytes[127], '\n');
  auto file = open_bytes(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(read_lines(*file, 256), expected_lines(bytes, 256));
}

TEST_P(SourceFileTest, RewindReadsTheDosTextAgain) {
  const std::string bytes = "a\r\nbb\r\n\r\nccc";
  auto file = open_bytes(bytes);
  ASSERT_TRUE(file);
  const auto first = read_lines(*file, 256);
  EXPECT_EQ(first, (std::vector<std::string>{"a\n", "bb\n", "\n", "ccc"}));
  file->rewind();
  EXPECT_EQ(read_lines(*file, 256), first);
}

}  // namespace
}  // namespace tarnel
