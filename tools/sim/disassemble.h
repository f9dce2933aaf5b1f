// One instruction of a code image written out as the assembler reads it
// ("MOV 81h,#5Fh"), from the instruction table's operand forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnel::sim {

/// The instruction at `pc` ("DB 0A5h" for the byte that is none).
std::string disassemble(const std::array<std::uint8_t, 65536>& code, std::uint16_t pc);

/// The code bytes of the instruction that `opcode` begins (A5h: 1).
int instruction_size(std::uint8_t opcode);

}  // namespace tarnel::sim
