// The page's way into the library, compiled to WebAssembly: a request packed
// by web/src/face.js (the arguments and the files) comes in as bytes, the
// face runs it over those texts alone, never the disk, and the result goes
// back packed the same way, for face.js to unpack.
//
// Packing: every number is a little-endian 32-bit word, every text (and
// byte string) its length in bytes as a word followed by its bytes, every
// list its count as a word followed by its items.
//   request: arguments (list of texts), files (list of name, text),
//            flags (1: keep the record, 2: and check it)
//   result:  status, has_image, has_listing, console, image, listing,
//            record: pass, stopped, files (name, path),
//                    diagnostics (file, line, pass, message, shown, offset),
//                    statements (file, line, address, size, listed, bytes),
//                    labels (name, value, kind, file, line),
//                    equs (name, text, file, line),
//                    includes (file, line, target, target file),
//                    cuts (file, line, field, value, byte),
//            findings (file, line, column, severity, message): the
//                    checker's, when asked for
//   instruction table (tarnel_instructions): instructions (opcode,
//            mnemonic, operands, bytes, cycles, does), in opcode order
// The simulator (tarnel_sim_*, below) speaks in plain words and pointers
// into the machine's state instead: web/src/face.js reads them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "driver/face.h"
#include "isa/instruction_set.h"
#include "sim/machine.h"

namespace {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) { out_.clear(); }
  void word(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    out_.append(bytes, 4);
  }
  void text(std::string_view s) {
    word(static_cast<std::int64_t>(s.size()));
    out_.append(s);
  }
  void bytes(const std::uint8_t* data, std::size_t size) {
    word(static_cast<std::int64_t>(size));
    out_.append(reinterpret_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  std::uint32_t word() {
    if (end_ - at_ < 4) return 0;
    const std::uint32_t v = at_[0] | at_[1] << 8 | at_[2] << 16 | static_cast<std::uint32_t>(at_[3]) << 24;
    at_ += 4;
    return v;
  }
  std::string text() {
    std::size_t n = word();
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - at_));
    std::string s(reinterpret_cast<const char*>(at_), n);
    at_ += n;
    return s;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

struct Request {
  tarnel::face::Request face;
  bool check = false;
};

Request read_request(Reader& in) {
  Request r;
  tarnel::face::Request& request = r.face;
  for (std::uint32_t n = in.word(); n > 0; --n) request.arguments.push_back(in.text());
  for (std::uint32_t n = in.word(); n > 0; --n) {
    std::string name = in.text();
    request.sources.texts[name] = in.text();
  }
  const std::uint32_t flags = in.word();
  request.record = (flags & 3) != 0;
  r.check = (flags & 2) != 0;
  request.sources.disk = false;
  request.outputs = tarnel::face::Outputs::memory;
  return r;
}

void write_record(Writer& out, const tarnel::face::Record& r) {
  out.word(r.pass);
  out.text(r.stopped);
  out.word(static_cast<std::int64_t>(r.files.size()));
  for (const auto& f : r.files) out.text(f.name), out.text(f.path);
  out.word(static_cast<std::int64_t>(r.diagnostics.size()));
  for (const auto& d : r.diagnostics) {
    out.word(d.file), out.word(d.line), out.word(d.pass);
    out.text(d.message), out.text(d.shown), out.word(d.offset);
  }
  out.word(static_cast<std::int64_t>(r.statements.size()));
  for (const auto& s : r.statements) {
    out.word(s.file), out.word(s.line), out.word(s.address), out.word(s.size), out.word(s.listed);
    out.bytes(r.bytes(s).data(), r.bytes(s).size());
  }
  out.word(static_cast<std::int64_t>(r.labels.size()));
  for (const auto& l : r.labels) {
    out.text(l.name), out.word(l.value), out.word(static_cast<int>(l.kind)), out.word(l.file), out.word(l.line);
  }
  out.word(static_cast<std::int64_t>(r.equs.size()));
  for (const auto& e : r.equs) out.text(e.name), out.text(e.text), out.word(e.file), out.word(e.line);
  out.word(static_cast<std::int64_t>(r.includes.size()));
  for (const auto& i : r.includes) out.word(i.file), out.word(i.line), out.text(i.target), out.word(i.target_file);
  out.word(static_cast<std::int64_t>(r.cuts.size()));
  for (const auto& c : r.cuts) {
    out.word(c.file), out.word(c.line), out.word(static_cast<int>(c.field)), out.word(c.value), out.word(c.byte);
  }
}

std::string request_room;  // the request face.js writes
std::string result_room;   // the last result, until the next run

}  // namespace

extern "C" {

/// Room for a request of `size` bytes, for face.js to write into.
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_request(std::uint32_t size) {
  request_room.assign(size, '\0');
  return reinterpret_cast<std::uint8_t*>(request_room.data());
}

/// Runs the request in the room; returns the packed result, which stays
/// until the next run. Its size is tarnel_result_size().
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tarnel_run() {
  Reader in(reinterpret_cast<const std::uint8_t*>(request_room.data()), request_room.size());
  const Request request = read_request(in);
  std::string().swap(request_room);
  const tarnel::face::Result result = tarnel::face::assemble(request.face);
  Writer out(result_room);
  out.word(result.status), out.word(result.has_image), out.word(result.has_listing);
  out.text(result.console), out.text(result.image), out.text(result.listing);
  write_record(out, result.record);
  std::vector<tarnel::check::Finding> findings;
  if (request.check) findings = tarnel::check::check(result);  // the record holds the texts the run read
  out.word(static_cast<std::int64_t>(findings.size()));
  for (const auto& f : findings) {
    out.word(f.file), out.word(f.line), out.word(f.column), out.word(static_cast<int>(f.severity));
    out.text(f.message);
  }
  return reinterpret_cast<const std::uint8_t*>(result_room.data());
}

/// The instruction table, packed into the result's room (the last result
/// is gone then); its size is tarnel_result_size(), until the next run.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tarnel_instructions() {
  Writer out(result_room);
  const auto table = tarnel::isa::instructions();
  out.word(static_cast<std::int64_t>(table.size()));
  for (const auto& i : table) {
    out.word(i.opcode), out.text(i.mnemonic), out.text(i.operands), out.word(i.bytes), out.word(i.cycles);
    out.text(i.does);
  }
  return reinterpret_cast<const std::uint8_t*>(result_room.data());
}

EMSCRIPTEN_KEEPALIVE std::uint32_t tarnel_result_size() { return static_cast<std::uint32_t>(result_room.size()); }

}  // extern "C"

// ---------------------------------------------------------------------------
// The simulator: one machine, made by tarnel_sim_new, run in slices by
// tarnel_sim_run, its state read in place through the pointers below.
namespace {

std::unique_ptr<tarnel::sim::State> machine;
std::vector<std::uint16_t> break_room;
std::string serial_room;
double ran = 0;  // the instructions the last tarnel_sim_run did

/// Whether the instruction just done at `pc` was RET or RETI.
bool returns(const tarnel::sim::State& s, std::uint16_t pc) { return s.code[pc] == 0x22 || s.code[pc] == 0x32; }

}  // namespace

extern "C" {

/// A new machine of `chip` (0: 8051, 1: 8052), its code memory erased
/// (FFh); returns the code memory, for the image to be written into, before
/// tarnel_sim_reset.
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_sim_new(int chip) {
  machine = std::make_unique<tarnel::sim::State>();
  machine->chip = chip == 0 ? tarnel::sim::Chip::i8051 : tarnel::sim::Chip::i8052;
  machine->code.fill(0xFF);
  return machine->code.data();
}

EMSCRIPTEN_KEEPALIVE void tarnel_sim_reset() {
  tarnel::sim::reset(*machine);
  machine->serial_in.clear();
  machine->serial_out.clear();
}

/// Room for `count` break addresses, which the next runs stop at.
EMSCRIPTEN_KEEPALIVE std::uint16_t* tarnel_sim_breaks(std::uint32_t count) {
  break_room.assign(count, 0);
  return break_room.data();
}

/// Room for `size` bytes to arrive at the receiver; tarnel_sim_receive
/// queues them.
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_sim_serial_room(std::uint32_t size) {
  serial_room.assign(size, '\0');
  return reinterpret_cast<std::uint8_t*>(serial_room.data());
}
EMSCRIPTEN_KEEPALIVE void tarnel_sim_receive() {
  machine->serial_in.insert(machine->serial_in.end(), serial_room.begin(), serial_room.end());
  std::string().swap(serial_room);
}

/// Runs at most `limit` instructions, stopping at a break (checked before
/// each, the first included), a halt or an error. With `out_sp` from 0 to
/// 255, it also stops after a RET or RETI that takes SP below `out_sp`:
/// the end of the call that SP stood for. Returns the stop (0 break, 1
/// halt, 2 the limit, 3 error); tarnel_sim_ran gives the instructions done.
EMSCRIPTEN_KEEPALIVE int tarnel_sim_run(double limit, int out_sp) {
  if (!machine) return 3;
  tarnel::sim::State& s = *machine;
  // A count from JavaScript: NaN or below 1 is none, and no more than 2^60.
  const auto count = limit >= 1 ? static_cast<std::uint64_t>(std::min(limit, 1152921504606846976.0)) : 0;
  if (out_sp < 0) {
    const auto result = tarnel::sim::run(s, break_room, count);
    ran = static_cast<double>(result.steps);
    return static_cast<int>(result.stop);
  }
  const auto sp = static_cast<std::uint8_t>(out_sp);
  std::uint64_t done = 0;
  int stop = 0;
  for (;;) {
    if (std::find(break_room.begin(), break_room.end(), s.pc) != break_room.end()) break;
    if (done == count) {
      stop = 2;
      break;
    }
    const std::uint16_t pc = s.pc;
    const auto result = tarnel::sim::step(s);
    if (result.event != tarnel::sim::Event::ok) {
      stop = result.event == tarnel::sim::Event::halt ? 1 : 3;
      break;
    }
    ++done;
    if (returns(s, pc) && static_cast<std::int8_t>(s.sfr[tarnel::sim::sfr::SP - 0x80] - sp) < 0) break;
  }
  ran = static_cast<double>(done);
  return stop;
}
EMSCRIPTEN_KEEPALIVE double tarnel_sim_ran() { return ran; }

EMSCRIPTEN_KEEPALIVE std::uint32_t tarnel_sim_pc() { return machine->pc; }
EMSCRIPTEN_KEEPALIVE double tarnel_sim_steps() { return static_cast<double>(machine->steps); }
EMSCRIPTEN_KEEPALIVE double tarnel_sim_cycles() { return static_cast<double>(machine->cycles); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_sim_iram() { return machine->iram.data(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_sim_sfr() { return machine->sfr.data(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* tarnel_sim_xram() { return machine->xram.data(); }

/// The bytes sent since they were last taken: tarnel_sim_sent_size of
/// them at tarnel_sim_sent, until tarnel_sim_take.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tarnel_sim_sent() {
  return reinterpret_cast<const std::uint8_t*>(machine->serial_out.data());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t tarnel_sim_sent_size() { return static_cast<std::uint32_t>(machine->serial_out.size()); }
EMSCRIPTEN_KEEPALIVE void tarnel_sim_take() { machine->serial_out.clear(); }

}  // extern "C"
