// Instruction encoding: each row is one source line and the code bytes it must
// assemble to, at address 0; together the rows produce every 8051 opcode.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch.h"

namespace {

struct Row {
  const char* source;
  const char* bytes;  // hexadecimal, separated by blanks
};

// Every row stands alone at address 0, so "$" is 0: a relative offset is the
// target less 2 or 3, the address after the whole instruction. AJMP/ACALL put
// bits 10-8 of the target into bits 7-5 of the opcode.
constexpr Row kRows[] = {
    // No operand, or A / AB alone
    {"NOP", "00"},
    {"RET", "22"},
    {"RETI", "32"},
    {"RR A", "03"},
    {"RRC A", "13"},
    {"RL A", "23"},
    {"RLC A", "33"},
    {"SWAP A", "C4"},
    {"DA A", "D4"},
    {"MUL AB", "A4"},
    {"DIV AB", "84"},

    // INC / DEC
    {"INC A", "04"},
    {"INC 7FH", "05 7F"},
    {"INC @R0", "06"},
    {"INC @R1", "07"},
    {"INC R0", "08"},
    {"INC R1", "09"},
    {"INC R2", "0A"},
    {"INC R3", "0B"},
    {"INC R4", "0C"},
    {"INC R5", "0D"},
    {"INC R6", "0E"},
    {"INC R7", "0F"},
    {"INC DPTR", "A3"},
    {"DEC A", "14"},
    {"DEC SP", "15 81"},
    {"DEC @R0", "16"},
    {"DEC @R1", "17"},
    {"DEC R0", "18"},
    {"DEC R1", "19"},
    {"DEC R2", "1A"},
    {"DEC R3", "1B"},
    {"DEC R4", "1C"},
    {"DEC R5", "1D"},
    {"DEC R6", "1E"},
    {"DEC R7", "1F"},

    // ADD / ADDC / SUBB
    {"ADD A,#1", "24 01"},
    {"ADD A,B", "25 F0"},
    {"ADD A,@R0", "26"},
    {"ADD A,@R1", "27"},
    {"ADD A,R0", "28"},
    {"ADD A,R1", "29"},
    {"ADD A,R2", "2A"},
    {"ADD A,R3", "2B"},
    {"ADD A,R4", "2C"},
    {"ADD A,R5", "2D"},
    {"ADD A,R6", "2E"},
    {"ADD A,R7", "2F"},
    {"ADDC A,#0", "34 00"},
    {"ADDC A,31H", "35 31"},
    {"ADDC A,@R0", "36"},
    {"ADDC A,@R1", "37"},
    {"ADDC A,R0", "38"},
    {"ADDC A,R1", "39"},
    {"ADDC A,R2", "3A"},
    {"ADDC A,R3", "3B"},
    {"ADDC A,R4", "3C"},
    {"ADDC A,R5", "3D"},
    {"ADDC A,R6", "3E"},
    {"ADDC A,R7", "3F"},
    {"SUBB A,#30H", "94 30"},
    {"SUBB A,TH1", "95 8D"},
    {"SUBB A,@R0", "96"},
    {"SUBB A,@R1", "97"},
    {"SUBB A,R0", "98"},
    {"SUBB A,R1", "99"},
    {"SUBB A,R2", "9A"},
    {"SUBB A,R3", "9B"},
    {"SUBB A,R4", "9C"},
    {"SUBB A,R5", "9D"},
    {"SUBB A,R6", "9E"},
    {"SUBB A,R7", "9F"},

    // ORL / ANL / XRL on bytes
    {"ORL 30H,A", "42 30"},
    {"ORL 40H,#0FH", "43 40 0F"},
    {"ORL A,#80H", "44 80"},
    {"ORL A,P0", "45 80"},
    {"ORL A,@R0", "46"},
    {"ORL A,@R1", "47"},
    {"ORL A,R0", "48"},
    {"ORL A,R1", "49"},
    {"ORL A,R2", "4A"},
    {"ORL A,R3", "4B"},
    {"ORL A,R4", "4C"},
    {"ORL A,R5", "4D"},
    {"ORL A,R6", "4E"},
    {"ORL A,R7", "4F"},
    {"ANL P1,A", "52 90"},
    {"ANL ACC,#0F0H", "53 E0 F0"},
    {"ANL A,#7FH", "54 7F"},
    {"ANL A,DPL", "55 82"},
    {"ANL A,@R0", "56"},
    {"ANL A,@R1", "57"},
    {"ANL A,R0", "58"},
    {"ANL A,R1", "59"},
    {"ANL A,R2", "5A"},
    {"ANL A,R3", "5B"},
    {"ANL A,R4", "5C"},
    {"ANL A,R5", "5D"},
    {"ANL A,R6", "5E"},
    {"ANL A,R7", "5F"},
    {"XRL B,A", "62 F0"},
    {"XRL PSW,#18H", "63 D0 18"},
    {"XRL A,#0FFH", "64 FF"},
    {"XRL A,DPH", "65 83"},
    {"XRL A,@R0", "66"},
    {"XRL A,@R1", "67"},
    {"XRL A,R0", "68"},
    {"XRL A,R1", "69"},
    {"XRL A,R2", "6A"},
    {"XRL A,R3", "6B"},
    {"XRL A,R4", "6C"},
    {"XRL A,R5", "6D"},
    {"XRL A,R6", "6E"},
    {"XRL A,R7", "6F"},

    // Carry logic and single bits: byte.bit, register.bit, bit names, numbers
    {"ORL C,/ACC.0", "A0 E0"},
    {"ORL C,/20H", "A0 20"},
    {"ORL C,P3.5", "72 B5"},
    {"ANL C,/OV", "B0 D2"},
    {"ANL C,2FH.7", "82 7F"},
    {"CPL P1.0", "B2 90"},
    {"CPL C", "B3"},
    {"CPL A", "F4"},
    {"CLR EA", "C2 AF"},
    {"CLR C", "C3"},
    {"CLR A", "E4"},
    {"SETB 20H.5", "D2 05"},
    {"SETB 22H", "D2 22"},
    {"SETB C", "D3"},
    {"MOV C,P1.2", "A2 92"},
    {"MOV C,RS0", "A2 D3"},
    {"MOV C,25H.3", "A2 2B"},
    {"MOV CY,C", "92 D7"},
    {"MOV 21H.3,C", "92 0B"},
    {"MOV P1.3,C", "92 93"},
    {"MOV 0AH,C", "92 0A"},
    {"MOV ACC.7,C", "92 E7"},

    // Jumps on bits, relative to the end of the three-byte instruction
    {"JBC 20H.0,40H", "10 00 3D"},
    {"JB ACC.7,$", "20 E7 FD"},
    {"JB 7FH,10H", "20 7F 0D"},
    {"JNB TI,$", "30 99 FD"},

    // Two-byte relative jumps: 0 .. +127 and -128 from the end
    {"JC 10H", "40 0E"},
    {"JNC $+2", "50 00"},
    {"JZ $+81H", "60 7F"},
    {"JNZ $-7EH", "70 80"},
    {"SJMP $", "80 FE"},
    {"here: SJMP here", "80 FE"},

    // Absolute jumps and calls within the 2 KB page
    {"AJMP 0012H", "01 12"},
    {"AJMP 0123H", "21 23"},
    {"AJMP 0234H", "41 34"},
    {"AJMP 0345H", "61 45"},
    {"AJMP 0456H", "81 56"},
    {"AJMP 0567H", "A1 67"},
    {"AJMP 0678H", "C1 78"},
    {"AJMP 07FFH", "E1 FF"},
    {"ACALL 00FFH", "11 FF"},
    {"ACALL 0100H", "31 00"},
    {"ACALL 0200H+5", "51 05"},
    {"ACALL 0345H", "71 45"},
    {"ACALL 04ABH", "91 AB"},
    {"ACALL 0500H", "B1 00"},
    {"ACALL 06CDH", "D1 CD"},
    {"ACALL 0700H", "F1 00"},

    // Long jumps and calls; JMP to a target is LJMP, CALL is LCALL
    {"LJMP 1234H", "02 12 34"},
    {"JMP 1234H", "02 12 34"},
    {"LCALL 0ABCDH", "12 AB CD"},
    {"CALL 1234H", "12 12 34"},
    {"JMP @A+DPTR", "73"},

    // CJNE, with offsets up to +127 and -128
    {"CJNE A,#5,$", "B4 05 FD"},
    {"CJNE A,TL1,$+10H", "B5 8B 0D"},
    {"CJNE @R0,#10H,$+3", "B6 10 00"},
    {"CJNE @R1,#20H,$-7DH", "B7 20 80"},
    {"CJNE R0,#0,$", "B8 00 FD"},
    {"CJNE R1,#1,$+4", "B9 01 01"},
    {"CJNE R2,#2,$+5", "BA 02 02"},
    {"CJNE R3,#3,$+6", "BB 03 03"},
    {"CJNE R4,#4,$-1", "BC 04 FC"},
    {"CJNE R5,#5,$-2", "BD 05 FB"},
    {"CJNE R6,#'0',$-3", "BE 30 FA"},
    {"CJNE R7,#0,$+82H", "BF 00 7F"},

    // DJNZ: three bytes with a direct address, two with a register
    {"DJNZ 30H,$", "D5 30 FD"},
    {"DJNZ B,$-5", "D5 F0 F8"},
    {"DJNZ R0,$", "D8 FE"},
    {"DJNZ R1,$+2", "D9 00"},
    {"DJNZ R2,$-10H", "DA EE"},
    {"back: DJNZ R3,back", "DB FE"},
    {"DJNZ R4,20H", "DC 1E"},
    {"DJNZ R5,$+3", "DD 01"},
    {"DJNZ R6,$-1", "DE FD"},
    {"DJNZ R7,$", "DF FE"},

    // PUSH / POP
    {"PUSH ACC", "C0 E0"},
    {"POP PSW", "D0 D0"},

    // XCH / XCHD
    {"XCH A,SCON", "C5 98"},
    {"XCH A,@R0", "C6"},
    {"XCH A,@R1", "C7"},
    {"XCH A,R0", "C8"},
    {"XCH A,R1", "C9"},
    {"XCH A,R2", "CA"},
    {"XCH A,R3", "CB"},
    {"XCH A,R4", "CC"},
    {"XCH A,R5", "CD"},
    {"XCH A,R6", "CE"},
    {"XCH A,R7", "CF"},
    {"XCHD A,@R0", "D6"},
    {"XCHD A,@R1", "D7"},

    // MOV into a direct address (a number or a named register); source first
    {"MOV DPTR,#1234H", "90 12 34"},
    {"MOV 30H,#0", "75 30 00"},
    {"MOV TMOD,#21H", "75 89 21"},
    {"MOV 30H,40H", "85 40 30"},
    {"MOV TH0,TL0", "85 8A 8C"},
    {"MOV 30H,P1", "85 90 30"},
    {"MOV B,#1", "75 F0 01"},
    {"MOV 50H,@R0", "86 50"},
    {"MOV IE,@R1", "87 A8"},
    {"MOV 30H,R0", "88 30"},
    {"MOV 31H,R1", "89 31"},
    {"MOV 32H,R2", "8A 32"},
    {"MOV B,R3", "8B F0"},
    {"MOV 34H,R4", "8C 34"},
    {"MOV 35H,R5", "8D 35"},
    {"MOV 36H,R6", "8E 36"},
    {"MOV SBUF,R7", "8F 99"},
    {"MOV P1,A", "F5 90"},
    {"MOV 90H,A", "F5 90"},

    // MOV into A, @Ri and Rn
    {"MOV A,#-1", "74 FF"},
    {"MOV A,#'A'", "74 41"},
    {"MOV A,#HB 1234H", "74 12"},
    {"MOV @R0,#0AAH", "76 AA"},
    {"MOV @R1,#55H", "77 55"},
    {"MOV R0,#10H", "78 10"},
    {"MOV R1,#11H", "79 11"},
    {"MOV R2,#12H", "7A 12"},
    {"MOV R3,#13H", "7B 13"},
    {"MOV R4,#14H", "7C 14"},
    {"MOV R5,#15H", "7D 15"},
    {"MOV R6,#16H", "7E 16"},
    {"MOV R7,#LB 1234H", "7F 34"},
    {"MOV @R0,60H", "A6 60"},
    {"MOV @R1,IP", "A7 B8"},
    {"MOV R0,40H", "A8 40"},
    {"MOV R1,41H", "A9 41"},
    {"MOV R2,42H", "AA 42"},
    {"MOV R3,43H", "AB 43"},
    {"MOV R4,44H", "AC 44"},
    {"MOV R5,45H", "AD 45"},
    {"MOV R6,46H", "AE 46"},
    {"MOV R7,SP", "AF 81"},
    {"MOV A,PCON", "E5 87"},
    {"MOV A,ACC", "E5 E0"},
    {"MOV A,@R0", "E6"},
    {"MOV A,@R1", "E7"},
    {"MOV A,R0", "E8"},
    {"MOV A,R1", "E9"},
    {"MOV A,R2", "EA"},
    {"MOV A,R3", "EB"},
    {"MOV A,R4", "EC"},
    {"MOV A,R5", "ED"},
    {"MOV A,R6", "EE"},
    {"MOV A,R7", "EF"},
    {"MOV @R0,A", "F6"},
    {"MOV @R1,A", "F7"},
    {"MOV R0,A", "F8"},
    {"MOV R1,A", "F9"},
    {"MOV R2,A", "FA"},
    {"MOV R3,A", "FB"},
    {"MOV R4,A", "FC"},
    {"MOV R5,A", "FD"},
    {"MOV R6,A", "FE"},
    {"MOV R7,A", "FF"},

    // Code and external memory
    {"MOVC A,@A+PC", "83"},
    {"MOVC A,@A+DPTR", "93"},
    {"MOVX A,@DPTR", "E0"},
    {"MOVX A,@R0", "E2"},
    {"MOVX A,@R1", "E3"},
    {"MOVX @DPTR,A", "F0"},
    {"MOVX @R0,A", "F2"},
    {"MOVX @R1,A", "F3"},

    // Letter case does not matter
    {"mov a,@r1", "E7"},
    {"Djnz r7,$", "DF FE"},
};

std::string bytes_from_hex(const std::string& text) {
  std::string bytes;
  std::istringstream words(text);
  for (std::string w; words >> w;) bytes.push_back(static_cast<char>(std::stoi(w, nullptr, 16)));
  return bytes;
}

std::string hex_of(const std::string& bytes) {
  std::string text;
  char field[4];
  for (unsigned char b : bytes) {
    std::snprintf(field, sizeof field, text.empty() ? "%02X" : " %02X", b);
    text += field;
  }
  return text;
}

// Test names: the first byte and the source line, with its punctuation spelled out.
std::string row_name(const Row& row) {
  static const std::map<char, std::string> kSpelled = {{'@', "at"},   {'#', "imm"},   {'/', "not"},  {'.', "dot"},
                                                       {'+', "plus"}, {'-', "minus"}, {'$', "here"}, {'\'', "q"}};
  std::string name = std::string(row.bytes).substr(0, 2) + "_";
  for (const char* p = row.source; *p; ++p) {
    if (auto it = kSpelled.find(*p); it != kSpelled.end())
      name += it->second;
    else
      name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

// Shows a failing row as its source line and bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.source << "\" -> " << row.bytes; }

class Opcode : public testing::TestWithParam<Row> {};

TEST_P(Opcode, AssemblesToItsBytes) {
  const Row& row = GetParam();
  const tarnel::tests::ScratchFolder scratch;
  scratch.write("row.a51", std::string(row.source) + "\n");
  const tarnel::tests::RunResult run = scratch.run({"row"});

  EXPECT_EQ(run.status, 0) << row.source << "\n" << run.console;
  EXPECT_EQ(hex_of(scratch.read("row.bin")), hex_of(bytes_from_hex(row.bytes))) << row.source;
}

INSTANTIATE_TEST_SUITE_P(Rows, Opcode, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return row_name(info.param); });

TEST(OpcodeTable, FirstBytesCoverEveryOpcodeButA5) {
  std::set<int> first;
  for (const Row& row : kRows) first.insert(std::stoi(row.bytes, nullptr, 16));  // up to the first blank
  std::string missing;
  for (int op = 0; op < 256; ++op)
    if (op != 0xA5 && !first.count(op)) missing += hex_of(std::string(1, char(op))) + " ";
  EXPECT_EQ(missing, "") << "opcodes without a row";
  EXPECT_FALSE(first.count(0xA5)) << "0xA5 is not an instruction";
}

}  // namespace
