// tarnel-sim as a user runs it: each case a command line, the files it
// reads, the exit status, and a text that standard error or output must hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built simulator through the shell and checks what a user would see: exit status, output
// and messages. Each test takes an emptied folder from scratch(), writes its input files there,
// and calls run(), which returns an Outcome read back from the redirected output. The table drives
// one parameterized test; the separate tests after it look inside the dump, the trace and HEX
// files converted by srec_cat. TARNEL_SIM, TARNEL and TARNEL_SIM_SCRATCH are string macros that
// the build has to define.
struct File {
  std::string name, bytes;
};

struct Case {
  const char* name;
  std::vector<File> files;
  std::string arguments;
  // The table expects 0 for a halt, a break, help or version, 1 for a program or input that cannot
  // be loaded or run, 2 for a wrong command line, and 3 when the steps run out.
  int status;
  std::string stderr_holds;  // "" : anything
  // A marker of its own is needed because an empty string here is a real expectation: the program
  // sent nothing.
  std::string stdout_is = "\x01";  // "\x01": anything
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int status;
  std::string out, err;
};

// The arguments go to the shell unquoted so that it splits them into words. The command changes
// into the folder first, so relative names in the arguments and the two output files all land
// there.
Outcome run(const fs::path& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.string() + "' && '" TARNEL_SIM "' " + arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  // A run ended by a signal gives -1, which no case expects, so a crash cannot pass for an exit
  // status.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(folder / "out.txt"), read(folder / "err.txt")};
}

fs::path scratch(const std::string& name) {
  const fs::path folder = fs::path(TARNEL_SIM_SCRATCH) / name;
  // Files left by an earlier run would spoil cases such as missing_source, which rely on a file
  // not being there. Names must differ between tests, since each call wipes its folder.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

class Cli : public testing::TestWithParam<Case> {};

TEST_P(Cli, StatusAndMessage) {
  const Case& c = GetParam();
  const fs::path folder = scratch(c.name);
  // The temporary stream closes at the end of each statement, so the bytes are on disk before the
  // simulator starts. Binary mode keeps images and line ends exact.
  for (const File& file : c.files) std::ofstream(folder / file.name, std::ios::binary) << file.bytes;
  const Outcome result = run(folder, c.arguments);
  EXPECT_EQ(result.status, c.status) << result.err;
  // An empty expected text is found at position 0, so such a case accepts whatever standard error
  // holds.
  EXPECT_NE(result.err.find(c.stderr_holds), std::string::npos) << result.err;
  if (c.stdout_is != "\x01") {
    EXPECT_EQ(result.out, c.stdout_is);
  }
}

// Sends "Ab" and then jumps to itself, which the simulator reports as a halt. The code takes 27
// bytes from 0000h: the first JNB is at 000Eh, where the break cases stop, and the SJMP at 0019h.
// Five steps end with the first write to SBUF, before a frame is complete, so source_steps_run_out
// expects no output. Timer 1 must run, as its overflows clock the frames. A change in instruction
// lengths moves the addresses expected below.
const std::string kHello = "        ORG 0\n        MOV SCON,#40h\n        MOV TMOD,#20h\n        MOV TH1,#0FDh\n"
                           "        SETB TR1\n        MOV SBUF,#'A'\n        JNB TI,$\n        CLR TI\n"
                           "        MOV SBUF,#'b'\n        JNB TI,$\n        SJMP $\n        END\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sim, Cli, testing::Values(
    Case{"source_sends_and_halts", {{"hello.a51", kHello}}, "hello", 0, "tarnel-sim: halt at 0019h", "Ab"},
    Case{"source_steps_run_out", {{"hello.a51", kHello}}, "--steps 5 hello.a51", 3, "steps at", ""},
    Case{"source_break", {{"hello.a51", kHello}}, "--break 0x000E hello.a51", 0, "break at 000Eh", "\x01"},
    Case{"break_as_h", {{"hello.a51", kHello}}, "--break 000Eh hello", 0, "break at 000Eh", "\x01"},
    Case{"assembly_error", {{"bad.a51", "        MOV A,\n"}}, "bad", 1, "the assembly failed", ""},
    Case{"missing_source", {}, "nothere", 1, "", ""},
    Case{"image_runs", {{"p.bin", std::string("\x74\x05\x80\xFE", 4)}}, "p.bin", 0, "halt at 0002h", ""},
    Case{"opcode_a5", {{"p.bin", std::string("\x00\xA5", 2)}}, "p.bin", 1, "opcode A5h at 0001h", ""},
    Case{"image_over_64k", {{"big.bin", std::string(65537, '\0')}}, "big.bin", 1, "larger than 64 KB", ""},
    Case{"image_empty", {{"e.bin", ""}}, "e.bin", 1, "the file is empty", ""},
    Case{"image_missing", {}, "no.bin", 1, "no.bin: cannot be read", ""},
    Case{"hex_empty", {{"e.hex", ""}}, "e.hex", 1, "the file is empty", ""},
    Case{"hex_truncated", {{"t.hex", ":0400000074058"}}, "t.hex", 1, "line 1: an odd number", ""},
    Case{"hex_no_end", {{"t.hex", ":0400000074058"  "0FE05\n"}}, "t.hex", 1, "no end-of-file record", ""},
    Case{"hex_bad_checksum", {{"t.hex", ":04000000740580FE00\n:00000001FF\n"}}, "t.hex", 1, "line 1: a wrong checksum", ""},
    Case{"hex_bad_digit", {{"t.hex", ":04000000740580FZ09\n:00000001FF\n"}}, "t.hex", 1, "not a hexadecimal digit", ""},
    Case{"hex_no_colon", {{"t.hex", "0400000074\n"}}, "t.hex", 1, "does not begin with ':'", ""},
    Case{"hex_length_wrong", {{"t.hex", ":05000000740580FE08\n:00000001FF\n"}}, "t.hex", 1, "length byte", ""},
    Case{"hex_past_ffff", {{"t.hex", ":04FFFE0074058 0FE8C\n"}}, "t.hex", 1, "line 1", ""},
    Case{"hex_record_past_ffff", {{"t.hex", ":04FFFE00740580FE08\n:00000001FF\n"}}, "t.hex", 1, "data past 0FFFFh", ""},
    Case{"hex_linear_past_64k", {{"t.hex", ":020000040001F9\n:0100000000FF\n:00000001FF\n"}}, "t.hex", 1, "data past 0FFFFh", ""},
    Case{"hex_runs", {{"p.hex", ":04000000740580FE05\n:00000001FF\n"}}, "p.hex", 0, "halt at 0002h", ""},
    Case{"unknown_option", {}, "--fast p.bin", 2, "unknown option '--fast'", ""},
    Case{"no_program", {}, "--trace", 2, "no PROGRAM", ""},
    Case{"two_programs", {}, "a.bin b.bin", 2, "more than one PROGRAM", ""},
    Case{"bad_chip", {}, "--chip 8031 p.bin", 2, "--chip takes 8051 or 8052", ""},
    Case{"bad_break", {}, "--break 123 p.bin", 2, "--break takes an address", ""},
    Case{"break_too_high", {}, "--break 10000h p.bin", 2, "--break takes an address", ""},
    Case{"bad_steps", {}, "--steps many p.bin", 2, "--steps takes a number", ""},
    Case{"bad_clock", {}, "--clock 0 p.bin", 2, "--clock takes a frequency", ""},
    Case{"value_missing", {}, "p.bin --dump", 2, "needs a value", ""},
    Case{"serial_in_missing", {{"p.bin", std::string("\x80\xFE", 2)}}, "--serial-in none p.bin", 1, "none: cannot be read", ""},
    Case{"help", {}, "--help", 0, "", "\x01"},
    Case{"version", {}, "--version", 0, "", "\x01"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Cli, DumpHasTheFieldsInTheirOrder) {
  const fs::path folder = scratch("dump");
  std::ofstream(folder / "hello.a51") << kHello;
  const Outcome result = run(folder, "--dump state.json hello");
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string dump = read(folder / "state.json");
  std::size_t at = 0;
  // Each search starts where the last field was found, so a field out of order fails. The pc of 25
  // is 0019h, the final SJMP, and 4162 is "Ab" in hexadecimal.
  for (const char* field : {"\"reason\": \"halt\"", "\"pc\": 25", "\"steps\": ", "\"cycles\": ", "\"iram\": \"",
                            "\"sfr\": \"", "\"xram\": \"", "\"serial\": \"4162\"}"}) {
    const std::size_t found = dump.find(field, at);
    ASSERT_NE(found, std::string::npos) << field;
    at = found;
  }
  const auto field = [&](const std::string& name) {
    // The 5 counts the three quotes, the colon and the blank around the name, so start is the
    // first character of the value: for iram, 4 + 5 = 9 characters on.
    const std::size_t start = dump.find("\"" + name + "\": \"") + name.size() + 5;
    return dump.substr(start, dump.find('"', start) - start);
  };
  // Two digits a byte: 256 bytes of internal RAM, 128 SFRs and 65536 bytes of external RAM.
  EXPECT_EQ(field("iram").size(), 512u);
  EXPECT_EQ(field("sfr").size(), 256u);
  EXPECT_EQ(field("xram").size(), 131072u);
  // The SFRs begin at 80h, so SP at 81h is the second byte, digits 2 and 3. The program never uses
  // the stack, so SP still has its reset value.
  EXPECT_EQ(field("sfr").substr(2, 2), "07");  // SP
}

TEST(Cli, TraceNamesTheSourceLine) {
  const fs::path folder = scratch("trace");
  std::ofstream(folder / "hello.a51") << kHello;
  const Outcome result = run(folder, "--trace --steps 2 hello");
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("0000  75 98 40  MOV 98h,#40h  hello.a51:2  MOV SCON,#40h\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("0003  75 89 20  MOV 89h,#20h  hello.a51:3  MOV TMOD,#20h\n"), std::string::npos) << result.err;
}

// The source text beside the disassembly: tabs as blanks as the listing
// shows them, the comment kept, the white space around the line dropped.
TEST(Cli, TraceShowsTheSourceTextAsListed) {
  const fs::path folder = scratch("trace_text");
  // The first line covers a leading tab, inner tabs, and blanks with a carriage return at the end;
  // the second has a label, which stays in the text.
  std::ofstream(folder / "t.a51") << "\tmov\ta,#1\t; one  \r\nhere:\tsjmp here\n";
  const Outcome result = run(folder, "--trace t.a51");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("0000  74 01     MOV A,#01h  t.a51:1  mov a,#1 ; one\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("0002  80 FE     SJMP 0002h  t.a51:2  here: sjmp here\n"), std::string::npos) << result.err;
}

TEST(Cli, ReadsTheHexThatSrecCatWrites) {
  const fs::path folder = scratch("srec");
  std::ofstream(folder / "hello.a51") << kHello;
  // Leaves the hello.bin that srec_cat converts below.
  ASSERT_EQ(std::system(("cd '" + folder.string() + "' && '" TARNEL "' hello >/dev/null").c_str()), 0);
  for (const char* format : {"-intel", "-intel -address-length=4", "-intel -output-block-size=32"}) {
    const std::string convert = "cd '" + folder.string() + "' && srec_cat hello.bin -binary -offset 0x100 -o hello.hex " + format;
    if (std::system(convert.c_str()) != 0) {
      const char* ci = std::getenv("CI");
      // Under CI a missing tool fails the test, because a skip could go unnoticed there; elsewhere
      // the test is skipped. Both macros return from the test, so the remaining formats are not
      // tried.
      if (ci && std::string(ci) == "true") FAIL() << "srec_cat is missing: apt-get install -y srecord";
      GTEST_SKIP() << "srec_cat is missing: apt-get install -y srecord";
    }
    // The program at 0100h; the code below it reads FFh: MOV R7,A to 00FFh.
    const Outcome result = run(folder, "--break 0x0119 hello.hex");
    EXPECT_EQ(result.status, 0) << format << result.err;
    EXPECT_EQ(result.out, "Ab") << format;
  }
}

}  // namespace
