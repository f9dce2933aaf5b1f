// The disassembler: the operand forms of the instruction table filled in
// with the bytes that follow the opcode.
#include "sim/disassemble.h"

#include <cstdio>
#include <string_view>

#include "isa/instruction_set.h"

namespace tarnel::sim {
namespace {

/// A number as the assembler reads it: hexadecimal with 'h', a leading 0
/// when it begins with a letter.
std::string number(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  std::string out = text[0] >= 'A' ? "0" : "";
  out += text;
  return out;
}

}  // namespace

// An opcode the table lacks counts as one byte, matching the single DB that disassemble writes for
// it.
int instruction_size(std::uint8_t opcode) {
  const auto instruction = isa::by_opcode(opcode);
  return instruction ? instruction->bytes : 1;
}

std::string disassemble(const std::array<std::uint8_t, 65536>& code, std::uint16_t pc) {
  const auto instruction = isa::by_opcode(code[pc]);
  if (!instruction) {
    std::string text = "DB ";
    text += number(code[pc], 2);
    return text;
  }
  // The address wraps at 64K: for an instruction at FFFFh, byte 1 comes from address 0.
  const auto byte = [&](int n) -> unsigned { return code[static_cast<std::uint16_t>(pc + n)]; };
  // Address of the following instruction, from which the rel and addr11 targets are computed.
  const auto end = static_cast<std::uint16_t>(pc + instruction->bytes);
  std::string text(instruction->mnemonic);
  std::string_view forms = instruction->operands;
  // MOV direct,direct holds its source first.
  int next = 1;
  const bool swapped = instruction->opcode == 0x85;
  for (bool first = true; !forms.empty(); first = false) {
    const std::size_t comma = forms.find(',');
    const std::string_view form = forms.substr(0, comma);
    forms = comma == std::string_view::npos ? std::string_view{} : forms.substr(comma + 1);
    text += first ? " " : ",";
    if (form == "direct" && swapped) {
      // The bytes 85 30 40 give MOV 40h,30h: the first operand is read from byte 2, the second
      // from byte 1.
      text += number(byte(first ? 2 : 1), 2);
      ++next;
    } else if (form == "direct" || form == "bit") {
      text += number(byte(next++), 2);
    } else if (form == "/bit") {
      text += '/';
      text += number(byte(next++), 2);
    } else if (form == "#data") {
      text += '#';
      text += number(byte(next++), 2);
    } else if (form == "#data16") {
      text += '#';
      // The high byte comes first: 12 34 gives 1234h.
      text += number(byte(next) << 8 | byte(next + 1), 4);
      next += 2;
    } else if (form == "addr16") {
      text += number(byte(next) << 8 | byte(next + 1), 4);
      next += 2;
    } else if (form == "addr11") {
      // The top five bits come from the next address, three from the opcode and eight from the
      // operand byte: opcode 61h with 20h and next address 0812h gives 0B20h.
      text += number((end & 0xF800u) | (instruction->opcode >> 5) << 8 | byte(next++), 4);
    } else if (form == "rel") {
      // The byte is signed: FEh is -2, so a two-byte jump at 0100h goes back to 0100h.
      text += number(static_cast<std::uint16_t>(end + static_cast<std::int8_t>(byte(next++))), 4);
    } else {
      // Other operands use up no byte and are copied as the table spells them.
      text += form;
    }
  }
  return text;
}

}  // namespace tarnel::sim
