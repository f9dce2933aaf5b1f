// The 8051 instruction set as one table: each opcode's mnemonic, operand
// form, size, machine cycles and what it does, for the tools that explain
// a program (hover, checks). The assembler itself does not read it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarnel::isa {

struct Instruction {
  unsigned char opcode;
  std::string_view mnemonic;  // upper case, as in "MOV"
  std::string_view operands;  // the form: "A,#data", "direct,@R0", "Rn" spelled out ("R3"), "" for none
  int bytes;                  // code bytes, the opcode included
  int cycles;                 // machine cycles of twelve clocks
  std::string_view does;      // one line, lower case, no full stop
};

/// The 255 instructions in opcode order; 0xA5 is not one.
std::span<const Instruction> instructions();

/// The instruction of `opcode`, or nothing for 0xA5.
std::optional<Instruction> by_opcode(unsigned char opcode);

}  // namespace tarnel::isa
