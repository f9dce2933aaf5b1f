// Holds the instruction table to the assembler: each row's form, written
// out with sample operands, must assemble to the row's opcode and size.
#include "isa/instruction_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "support/scratch.h"

namespace {

// Replaces every `from` in `text` by `to`.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The row's form with a sample in each operand's place.
std::string sample_line(const tarnel::isa::Instruction& row) {
  std::string ops(row.operands);
  char page[16];
  std::snprintf(page, sizeof page, "%Xh", (row.opcode >> 5) << 8);  // AJMP/ACALL: bits 7-5 are the page
  const std::pair<std::string_view, std::string_view> kSamples[] = {
      {"addr11", page},  {"addr16", "1234h"}, {"#data16", "#1234h"}, {"#data", "#5"}, {"direct,direct", "30h,31h"},
      {"direct", "30h"}, {"bit", "20h.1"},    {"rel", "$"}};
  for (const auto& [from, to] : kSamples) replace_all(ops, from, to);
  return std::string(row.mnemonic) + (ops.empty() ? "" : " " + ops);
}

std::string assemble(const std::string& line, std::string& console_text) {
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("row.a51", line + "\n");
  console_text = scratch.run({"row"}).console;
  return scratch.read("row.bin");
}

TEST(InstructionSet, EveryRowAssemblesToItsOpcodeAndSize) {
  for (const auto& row : tarnel::isa::instructions()) {
    const std::string line = sample_line(row);
    std::string console;
    const std::string bytes = assemble(line, console);
    ASSERT_FALSE(bytes.empty()) << line << "\n" << console;
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), row.opcode) << line;
    EXPECT_EQ(static_cast<int>(bytes.size()), row.bytes) << line;
  }
}

TEST(InstructionSet, LookupByOpcode) {
  EXPECT_FALSE(tarnel::isa::by_opcode(0xA5));
  for (int op = 0; op < 256; ++op) {
    if (op == 0xA5) continue;
    EXPECT_EQ(tarnel::isa::by_opcode(static_cast<unsigned char>(op))->opcode, op);
  }
  EXPECT_EQ(tarnel::isa::by_opcode(0x84)->cycles, 4);  // DIV AB
  EXPECT_EQ(tarnel::isa::by_opcode(0x85)->operands, "direct,direct");
}

}  // namespace
