// tarnel-sim [options] PROGRAM: runs an 8051 program (an image, Intel HEX,
// or a source assembled as tarnel would) until a break address, a halt, an
// error or a number of instructions. The bytes it sends through the serial
// port go to standard output; everything else to standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/disassemble.h"
#include "sim/dump.h"
#include "sim/machine.h"
#include "sim/program.h"

namespace {

using tarnel::sim::State;

// The command-line front end of the simulator. parse fills an Options or returns an exit status,
// then main loads the program into a State, resets it and steps it in a loop of its own, which
// lets it trace before an instruction and pass on serial bytes after it. send moves those bytes to
// standard output and keeps a copy, which the dump needs because the machine's buffer is emptied.
// The reason the loop ended gives the exit status, which a failed dump or failed output then turns
// into 1.
constexpr char kUsage[] =
    "usage: tarnel-sim [--chip 8051|8052] [--clock HZ] [--break ADDR]... [--steps N]\n"
    "                  [--serial-in FILE] [--dump FILE] [--trace] PROGRAM\n";
constexpr char kHelp[] =
    "Runs an 8051 program: a .bin image (loaded at 0000h), an Intel HEX file\n"
    "(.hex), or a source (.a51, or a name without a dot) that is assembled\n"
    "first as 'tarnel PROGRAM' would. Bytes the program sends through SBUF go\n"
    "to standard output as they are sent; nothing else does.\n"
    "\n"
    "  --chip 8051|8052   128 or 256 bytes of internal RAM, timer 2 on the 8052\n"
    "                     (default 8052)\n"
    "  --clock HZ         the oscillator, 12 clocks a machine cycle (default 11059200)\n"
    "  --break ADDR       stop before the instruction at ADDR (0123h or 0x0123);\n"
    "                     may be given again\n"
    "  --steps N          stop after N instructions\n"
    "  --serial-in FILE   the bytes the serial port receives\n"
    "  --dump FILE        write the state at the stop to FILE as JSON\n"
    "  --trace            print each instruction on standard error\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "The run also stops at a halt (an instruction that jumps to itself while\n"
    "EA is 0) and at opcode A5h.\n"
    "Exit status: 0 at a break or a halt, 3 when --steps ran out, 1 on an\n"
    "error (a file that cannot be read, an assembly error, opcode A5h),\n"
    "2 for a wrong command line.\n";

struct Options {
  tarnel::sim::Chip chip = tarnel::sim::Chip::i8052;
  unsigned long long clock = 11059200;
  std::vector<unsigned> breaks;
  // Kept apart from steps so that --steps 0 is a real limit, stopping before the first
  // instruction, and not the same as no limit.
  bool limited = false;
  unsigned long long steps = 0;
  std::string serial_in, dump, program;
  bool trace = false;
};

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tarnel-sim: %s\n%s", message.c_str(), kUsage);
  return 2;
}

bool parse_number(const std::string& text, unsigned long long& value) {
  // strtoull would accept leading blanks and signs and turn -1 into a huge number, so the text
  // must begin with a digit. It reports overflow only through errno, which therefore has to be
  // cleared first.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

/// 0123h, 0x0123 (or 0123H, 0X0123), below 10000h.
bool parse_address(const std::string& text, unsigned& address) {
  std::string digits;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    digits = text.substr(2);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    digits = text.substr(0, text.size() - 1);
  } else {
    return false;
  }
  // strtoul gets no chance to meet a sign or a stray letter, and eight digits at most fit its
  // result; the range is tested after that. 0x12h fails here, as the prefix is taken off and the h
  // remains.
  if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  const unsigned long value = std::strtoul(digits.c_str(), nullptr, 16);
  if (value > 0xFFFF) return false;
  address = static_cast<unsigned>(value);
  return true;
}

/// Parses the command line into `options`; returns -1 to go on, else the status.
int parse(int argc, char** argv, Options& options) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // After -- even a name that begins with a dash is the PROGRAM, and so is a lone dash at any
    // place.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      if (!options.program.empty()) return usage_error("more than one PROGRAM: '" + arg + "'");
      options.program = arg;
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tarnel-sim %s\n", TARNEL_VERSION);
      return 0;
    }
    if (arg == "--trace") {
      options.trace = true;
      continue;
    }
    std::string value;
    // Splits --steps=5 into name and value. The options without a value were compared before this,
    // so --trace=1 ends as an unknown option.
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    const bool takes_value = arg == "--chip" || arg == "--clock" || arg == "--break" || arg == "--steps" ||
                             arg == "--serial-in" || arg == "--dump";
    if (!takes_value) return usage_error("unknown option '" + std::string(argv[i]) + "'");
    if (equals == std::string::npos) {
      if (i + 1 >= argc) return usage_error("option '" + arg + "' needs a value");
      // The next argument is taken whatever it looks like, even with a leading dash.
      value = argv[++i];
    }
    unsigned long long number = 0;
    unsigned address = 0;
    if (arg == "--chip") {
      if (value == "8051") {
        options.chip = tarnel::sim::Chip::i8051;
      } else if (value == "8052") {
        options.chip = tarnel::sim::Chip::i8052;
      } else {
        return usage_error("--chip takes 8051 or 8052, not '" + value + "'");
      }
    } else if (arg == "--clock") {
      if (!parse_number(value, number) || number == 0) return usage_error("--clock takes a frequency in Hz, not '" + value + "'");
      options.clock = number;
    } else if (arg == "--break") {
      if (!parse_address(value, address)) return usage_error("--break takes an address as 0123h or 0x0123, not '" + value + "'");
      options.breaks.push_back(address);
    } else if (arg == "--steps") {
      if (!parse_number(value, number)) return usage_error("--steps takes a number of instructions, not '" + value + "'");
      options.limited = true;
      options.steps = number;
    } else if (arg == "--serial-in") {
      options.serial_in = value;
    } else {
      options.dump = value;
    }
  }
  if (options.program.empty()) return usage_error("no PROGRAM");
  return -1;
}

bool read_bytes(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  // For an empty file this sets the fail bit of text, not of in, so the file still counts as read,
  // with no bytes.
  text << in.rdbuf();
  bytes = std::move(text).str();
  return !in.bad();
}

// Must be called before step, while PC is still at the instruction to show. The origins are
// indexed by code address; a file or text index that is negative or past its list leaves that part
// out.
void trace_line(const State& s, const tarnel::sim::Program& program) {
  const int size = tarnel::sim::instruction_size(s.code[s.pc]);
  std::string bytes;
  for (int i = 0; i < size; ++i) {
    // Two digits, a space and the terminating zero.
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", s.code[static_cast<std::uint16_t>(s.pc + i)]);
    bytes += text;
  }
  std::string where;
  if (!program.origins.empty()) {
    const tarnel::sim::Origin& origin = program.origins[s.pc];
    if (origin.file >= 0 && static_cast<std::size_t>(origin.file) < program.files.size())
      where = "  " + program.files[origin.file] + ":" + std::to_string(origin.line);
    if (origin.text >= 0 && static_cast<std::size_t>(origin.text) < program.texts.size())
      where += "  " + program.texts[origin.text];
  }
  std::fprintf(stderr, "%04X  %-9s %s%s\n", s.pc, bytes.c_str(), tarnel::sim::disassemble(s.code, s.pc).c_str(),
               where.c_str());
}

bool send(State& s, std::string& sent) {
  if (s.serial_out.empty()) return true;
  const bool ok = std::fwrite(s.serial_out.data(), 1, s.serial_out.size(), stdout) == s.serial_out.size() &&
                  std::fflush(stdout) == 0;
  // Kept and cleared even when the write failed, so the dump has the bytes and they are not
  // written twice.
  sent += s.serial_out;
  s.serial_out.clear();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = parse(argc, argv, options); status >= 0) return status;

  auto state = std::make_unique<State>();
  state->chip = options.chip;
  state->code.fill(0xFF);  // as an erased EPROM, where the program leaves gaps
  tarnel::sim::Program program = tarnel::sim::load_program(options.program, state->code);
  std::fputs(program.console.c_str(), stderr);
  if (!program.error.empty()) {
    std::fprintf(stderr, "tarnel-sim: %s\n", program.error.c_str());
    return 1;
  }
  tarnel::sim::reset(*state);
  if (!options.serial_in.empty()) {
    std::string bytes;
    if (!read_bytes(options.serial_in, bytes)) {
      std::fprintf(stderr, "tarnel-sim: %s: cannot be read\n", options.serial_in.c_str());
      return 1;
    }
    state->serial_in.assign(bytes.begin(), bytes.end());
  }

  // One flag for each of the 65536 addresses makes the test before an instruction a single lookup;
  // parse_address has refused values above FFFFh, so the indexing stays in range.
  std::vector<bool> breaks(65536, false);
  for (unsigned address : options.breaks) breaks[address] = true;
  const bool any_break = !options.breaks.empty();

  std::string sent;
  const char* reason = "steps";
  bool output_ok = true;
  for (;;) {
    // Tested before the limit: if both are reached together the reason is break and the status 0,
    // not 3.
    if (any_break && breaks[state->pc]) {
      reason = "break";
      break;
    }
    // reason keeps its first value, steps, when the loop ends here.
    if (options.limited && state->steps >= options.steps) break;
    // Also shows the A5h or self-jump the run is about to stop at, though step does not execute
    // it.
    if (options.trace) trace_line(*state, program);
    const tarnel::sim::StepResult result = tarnel::sim::step(*state);
    if (result.event == tarnel::sim::Event::error) {
      reason = "error";
      break;
    }
    if (result.event == tarnel::sim::Event::halt) {
      reason = "halt";
      break;
    }
    // send stands first so that it is still called after a failed write, while output_ok once
    // false stays false.
    if (!state->serial_out.empty()) output_ok = send(*state, sent) && output_ok;
  }

  // At the default 11059200 Hz, 921600 machine cycles make one second.
  const double seconds = static_cast<double>(state->cycles) * 12.0 / static_cast<double>(options.clock);
  std::fprintf(stderr, "tarnel-sim: %s at %04Xh after %llu instructions, %llu cycles (%.6f s at %llu Hz)\n",
               reason, state->pc, static_cast<unsigned long long>(state->steps),
               static_cast<unsigned long long>(state->cycles), seconds, options.clock);
  int status = std::string(reason) == "steps" ? 3 : 0;
  if (std::string(reason) == "error") {
    std::fprintf(stderr, "tarnel-sim: opcode A5h at %04Xh is not an instruction\n", state->pc);
    status = 1;
  }
  if (!options.dump.empty()) {
    std::ofstream out(options.dump, std::ios::binary);
    out << tarnel::sim::dump_json(*state, reason, sent);
    // Closing flushes what is still buffered, so a write error at that point is seen by the test
    // below.
    out.close();
    if (!out) {
      std::fprintf(stderr, "tarnel-sim: %s: cannot be written\n", options.dump.c_str());
      status = 1;
    }
  }
  if (!output_ok) {
    std::fprintf(stderr, "tarnel-sim: the serial output could not be written\n");
    status = 1;
  }
  return status;
}
