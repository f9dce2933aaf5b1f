// Every text the assembler prints, spelled exactly as it is printed. The
// counted errors go through yyerror, which adds the file, line and source
// line; the others are printed as they stand.
#pragma once

namespace tarnel::msg {

// clang-format off
// The command line, the banner and the summary.
inline constexpr char kUsage[]             = "usage: tarnel filename [l]\n";
inline constexpr char kBanner[]            = " +--------------------------------+\n"
                                             " |     51XX Cross-assembler       |\n"
                                             " |         Version 0.23           |\n"
                                             " +--------------------------------+\n"
                                             "   Last modifications - 98.05.03\n";
inline constexpr char kPass1[]             = "Pass 1\n";
inline constexpr char kPass2[]             = "Pass 2\n";
inline constexpr char kNoPass2[]           = "\nerrors detected in pass 1 - no pass 2\n";
inline constexpr char kSummary[]           = "\n%d errors\nlast code location 0x%04X\nlast data location 0x%04X\n\n";

// Files that cannot be opened: printed, not counted, and the run ends.
inline constexpr char kCantOpenFile[]      = "can't open file %s\n";
inline constexpr char kCantOpenListing[]   = "can't open listing file %s\n";
inline constexpr char kImageIsSource[]     = "can't open file %s: it is the source file\n";
inline constexpr char kListingIsSource[]   = "can't open listing file %s: it is the source file\n";

// An image or listing that cannot be written: the file is removed and the
// run ends, with the system's reason after the name.
inline constexpr char kCantWriteFile[]     = "can't write file %s: %s\n";
inline constexpr char kCantWriteListing[]  = "can't write listing file %s: %s\n";
// Standard output that cannot be written: on standard error, and status 1.
inline constexpr char kCantWriteOutput[]   = "can't write standard output: %s\n";

// Printed, not counted; the run goes on.
inline constexpr char kListOverflow[]      = "List str overflow\n";

// The conditions that end the run with status 1, without the summary.
inline constexpr char kInternalErr2[]      = "Internal Err2\n";
inline constexpr char kSymbolOverflow[]    = "fatal: symbol table overflow - TARNEL aborted\n";
inline constexpr char kOutOfMemory[]       = "fatal: out of memory - TARNEL aborted\n";

// Counted errors, reported through yyerror.
inline constexpr char kCantOpenInclude[]   = "can't open file ";  // followed by the name
inline constexpr char kEquMissing[]        = "EQU missing Err3";
inline constexpr char kTooLongString[]     = "Too long string";
inline constexpr char kInternalErr1[]      = "Internal err1";
inline constexpr char kEofInComment[]      = "end of file inside comment";
inline constexpr char kEofInString[]       = "end of file inside string";
inline constexpr char kUnknownDirective[]  = "unknown directive";
inline constexpr char kNumberOverflow[]    = "Number tmp string overflow";
inline constexpr char kHexTooGreat[]       = "Hex number too great";
inline constexpr char kOctalTooGreat[]     = "Octal number too great";
inline constexpr char kBinTooGreat[]       = "Bin number too great";
inline constexpr char kDecimalTooGreat[]   = "Decimal number too great";
inline constexpr char kBadDigit[]          = "Convert number to rad Err";
inline constexpr char kSyntaxError[]       = "syntax error";
inline constexpr char kStackOverflow[]     = "yacc stack overflow";
inline constexpr char kIllegalInstruction[] = "Illegal instruction";
inline constexpr char kIllegalXrl[]        = "Illegal address mode for XRL";
inline constexpr char kIllegalSetb[]       = "Illegal arg for SETB";
inline constexpr char kBitByteRange[]      = "Addr byte for bit addressig mode out of range";
inline constexpr char kBitByteRange2f[]    = "Addr byte for bit addressig mode out of range (20-2f)";
inline constexpr char kInvalidBit[]        = "Invalid bit number";
inline constexpr char kBitRegister[]       = "Bit addressing not allowed for this register";
inline constexpr char kBitNRegister[]      = "Bit addressing not allowed for this n_register";
inline constexpr char kBadBitSpec[]        = "Bad bit specifications";
inline constexpr char kDivisionByZero[]    = "Division by zero";
inline constexpr char kJumpRange[]         = "Jump distance out of range.";
inline constexpr char kAddr12Range[]       = "Addr12 out of range (2Kb page)";
inline constexpr char kTooManyChars[]      = "Too many characters";
inline constexpr char kBadOrg[]            = "Uncorrect directive Org";
inline constexpr char kRedefined[]         = "symbol redefined";
inline constexpr char kUnknownLabel[]      = "unknown label";
inline constexpr char kWrongLocal[]        = "wrong local label";
inline constexpr char kWrongLocalRef[]     = "wrong referense on loc_label";
inline constexpr char kUnknownLocalF[]     = "unknown loc_label_F";
inline constexpr char kUnknownLocalB[]     = "unknown loc_label_B";
inline constexpr char kPhaseError[]        = "Phase error between passes";
// clang-format on

}  // namespace tarnel::msg
