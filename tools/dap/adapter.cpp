// The adapter's requests, one handler each, over the machine of tools/sim
// and the program's record; the table of commands says which need the
// program stopped.
#include "dap/adapter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "dap/values.h"
#include "driver/face.h"
#include "sim/disassemble.h"

namespace tarnel::dap {
namespace {

using json = nlohmann::json;

// Turns the client's JSON requests into actions on a simulated 8051 or 8052 and answers with
// responses and events. A message body goes through handle, which checks its form, its command and
// the session's phase before it calls the handler from the table. A session starts with
// initialize, launch and configurationDone in that order; from then on phase_ tells whether the
// program runs, is stopped or has ended. Continuing and stepping over or out just set a goal, and
// work then executes instructions a slice at a time until step_once reports a stop or an end. The
// views and edits share state_, which a successful launch or restart replaces.
constexpr int kThread = 1;
// Variable references: the three scopes, the PSW's flags, a row of internal RAM (kRow + row).
constexpr int kRegisters = 1, kSfrs = 2, kRam = 3, kFlags = 4, kRow = 16;

struct Flag {
  const char* name;
  // The bit's position in PSW, 7 being the highest; flags() shifts by it to read and set_value()
  // to write.
  int bit;
};
// From the highest bit to the lowest, the order in which flags() lists them. P is in the table so
// that it is shown, but set_value refuses to write it.
constexpr Flag kFlagBits[] = {{"CY", 7}, {"AC", 6}, {"F0", 5}, {"RS1", 4}, {"RS0", 3}, {"OV", 2}, {"F1", 1}, {"P", 0}};

/// The register names the adapter reads and writes besides the SFRs.
struct Register {
  const char* name;
  int sfr;  // its SFR address; 0 for those that are not one SFR
};
// DPTR and PC are 16 bits wide, so set_value writes them before it looks in this table; the others
// are found here by their upper-case name.
constexpr Register kRegisterNames[] = {{"A", sim::sfr::ACC}, {"B", sim::sfr::B}, {"SP", sim::sfr::SP},
                                       {"DPTR", 0}, {"PC", 0}, {"PSW", sim::sfr::PSW}};

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A text of blanks alone gives an empty one. For " 5Fh " the first kept character is at 1 and the
// last at 3, so the length is 3 - 1 + 1 = 3.
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The mask keeps the text at four digits, as code addresses have 16 bits.
std::string address_text(long address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04lX", address & 0xFFFF);
  return text;
}

/// A byte of the stack: the 8051 has no internal RAM at 80h and above.
std::uint8_t stack_byte(const sim::State& s, int address) {
  return (address & 0x80) && s.chip == sim::Chip::i8051 ? 0xFF : s.iram[static_cast<std::size_t>(address & 0xFF)];
}

// LCALL is 12h. ACALL carries three address bits at the top of its opcode, so only the low five
// bits tell it: 11h, 31h and so on up to F1h.
bool is_call(std::uint8_t opcode) { return opcode == 0x12 || (opcode & 0x1F) == 0x11; }
// RET and RETI; both pop a two-byte address, so stepping out may end on either.
bool is_return(std::uint8_t opcode) { return opcode == 0x22 || opcode == 0x32; }

/// The string field `name` of `args`, or `fallback`; a field of another type is an error.
std::string string_arg(const json& args, const char* name, const std::string& fallback = "") {
  if (!args.contains(name)) return fallback;
  return args.at(name).get<std::string>();
}
long number_arg(const json& args, const char* name, long fallback = 0) {
  // An explicit null counts as a missing field here, while string_arg would throw on it.
  if (!args.contains(name) || args.at(name).is_null()) return fallback;
  return args.at(name).get<long>();
}
/// A count or an offset in memory of 64 KB at most: larger ones are cut to
/// what reaches past either end, so that sums cannot overflow and loops stay short.
long bounded_arg(const json& args, const char* name, long fallback = 0) {
  return std::clamp(number_arg(args, name, fallback), -0x20000L, 0x20000L);
}

/// Messages nest no deeper than this; a deeper body is refused before it is
/// parsed, as copying such a value would recurse as deep.
constexpr int kDeepest = 64;

/// The deepest nesting of arrays and objects in `body`, strings skipped.
int nesting(const std::string& body) {
  // Counts brackets without building a value, in one pass and with no recursion, so that the check
  // itself cannot run out of stack on the input it is there to refuse.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string and brackets later in that string stay uncounted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

// The third field is needs_stop: handle refuses such a command unless the phase is stopped. Those
// handlers may therefore use state_ without a null check, since the stopped phase comes after a
// launch. A handler marked false has to check the phase itself where it matters.
const Adapter::Command Adapter::kCommands[] = {
    {"initialize", &Adapter::initialize, false},
    {"launch", &Adapter::launch, false},
    {"setBreakpoints", &Adapter::set_breakpoints, false},
    {"setExceptionBreakpoints", &Adapter::set_exception_breakpoints, false},
    {"configurationDone", &Adapter::configuration_done, false},
    {"threads", &Adapter::threads, false},
    {"continue", &Adapter::continue_, true},
    {"next", &Adapter::next, true},
    {"stepIn", &Adapter::step_in, true},
    {"stepOut", &Adapter::step_out, true},
    {"pause", &Adapter::pause, false},
    {"restart", &Adapter::restart, false},
    {"disconnect", &Adapter::disconnect, false},
    {"terminate", &Adapter::terminate, false},
    {"stackTrace", &Adapter::stack_trace, true},
    {"scopes", &Adapter::scopes, true},
    {"variables", &Adapter::variables, true},
    {"setVariable", &Adapter::set_variable, true},
    {"evaluate", &Adapter::evaluate, true},
    {"readMemory", &Adapter::read_memory, true},
    {"writeMemory", &Adapter::write_memory, true},
    {"disassemble", &Adapter::disassemble, true},
};

// break_at_ has one entry for each of the 65536 code addresses, holding the id of the breakpoint
// there or 0 for none, so the test before an instruction is a single lookup.
Adapter::Adapter(Send send, int slice) : send_(std::move(send)), slice_(slice), break_at_(65536, 0) {}

// ---------------------------------------------------------------------------
// Messages

void Adapter::send(json message) {
  // Responses and events draw from the same counter, so everything must go out through here to
  // keep the numbers in sequence.
  message["seq"] = seq_++;
  // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
  // default handler would throw while an answer is being sent.
  send_(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Adapter::respond(const json& request, json body) {
  send(json{{"type", "response"}, {"request_seq", request.value("seq", 0)}, {"success", true},
            {"command", request.value("command", "")}, {"body", std::move(body)}});
}

void Adapter::fail(const json& request, const std::string& message) {
  // This also answers bodies that are not requests, so it takes nothing for granted: a missing or
  // mistyped "seq" becomes 0 and a missing or mistyped "command" an empty string. Reading them
  // without the checks could throw from inside the error path.
  const json seq = request.is_object() && request.contains("seq") && request["seq"].is_number_integer() ? request["seq"] : json(0);
  const json command = request.is_object() && request.contains("command") && request["command"].is_string()
                           ? request["command"] : json("");
  send(json{{"type", "response"}, {"request_seq", seq}, {"success", false}, {"command", command},
            {"message", message}, {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void Adapter::event(const std::string& name, json body) {
  send(json{{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void Adapter::bad_frame(const std::string& why) { fail(json::object(), "not a message: " + why); }

void Adapter::handle(const std::string& body) {
  // This must come before the parse, since the limit protects the parsed value's later copies too.
  if (nesting(body) > kDeepest) return fail(json::object(), "not a message: arrays and objects nest too deeply");
  // With exceptions off, a syntax error gives a discarded value, which the next line turns into a
  // failed response.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return fail(json::object(), "not a message: the body is not a JSON object");
  if (request.value("type", json()) != "request" || !request.contains("command") || !request["command"].is_string() ||
      !request.contains("seq") || !request["seq"].is_number_integer())
    return fail(request, "not a request: it needs \"type\": \"request\", a \"seq\" and a \"command\"");
  const std::string command = request["command"].get<std::string>();
  const Command* found = nullptr;
  for (const Command& c : kCommands)
    if (command == c.name) found = &c;
  if (!found) return fail(request, "unknown command '" + command + "'");
  const json args = request.contains("arguments") ? request["arguments"] : json::object();
  if (!args.is_object()) return fail(request, "the arguments are not an object");
  // Before 'initialize' only 'disconnect' is let through besides it, so that a client can leave a
  // session it never began.
  if (phase_ == Phase::fresh && command != "initialize" && command != "disconnect")
    return fail(request, "the first request must be 'initialize'");
  if (found->needs_stop && phase_ != Phase::stopped)
    return fail(request, phase_ == Phase::running ? "the program is running" : "the program is not stopped");
  // The handlers read their arguments with get and at, which throw on a wrong type; the catch
  // makes that a failed response. A handler must therefore read its arguments before it answers,
  // or a bad one would bring a second response to the same request.
  try {
    (this->*found->handler)(request, args);
  } catch (const json::exception& e) {
    fail(request, std::string("bad arguments: ") + e.what());
  }
}

void Adapter::flush_serial() {
  // state_ is null until a launch succeeds, and an empty output event is not worth sending.
  if (!state_ || state_->serial_out.empty()) return;
  event("output", {{"category", "stdout"}, {"output", bytes_as_text(state_->serial_out)}});
  state_->serial_out.clear();
}

void Adapter::stop(const std::string& reason, const std::string& text, json hit) {
  // Serial output goes first, so the client has what the program printed before it hears that the
  // program stopped.
  flush_serial();
  phase_ = Phase::stopped;
  json body{{"reason", reason}, {"threadId", kThread}, {"allThreadsStopped", true}};
  if (!text.empty()) body["description"] = body["text"] = text;
  // Left out unless a breakpoint caused the stop; step_once passes an array with the one id found
  // at the address.
  if (!hit.is_null()) body["hitBreakpointIds"] = hit;
  event("stopped", std::move(body));
}

// ---------------------------------------------------------------------------
// The session

void Adapter::initialize(const json& request, const json&) {
  if (phase_ != Phase::fresh) return fail(request, "'initialize' was already received");
  phase_ = Phase::initialized;
  respond(request, {{"supportsConfigurationDoneRequest", true}, {"supportsSetVariable", true},
                    {"supportsRestartRequest", true}, {"supportsTerminateRequest", true},
                    {"supportsEvaluateForHovers", true}, {"supportsReadMemoryRequest", true},
                    {"supportsWriteMemoryRequest", true}, {"supportsDisassembleRequest", true},
                    {"supportsSteppingGranularity", false}, {"supportsInstructionBreakpoints", false},
                    {"exceptionBreakpointFilters", json::array()}});
}

// Reads launch_args_, which the caller must set first. On false it has already sent the failed
// response; on true the caller still has to respond and set the next phase. The session's program
// and machine are replaced only after the arguments are checked and the assembly has succeeded, so
// until then the earlier ones stay whole.
bool Adapter::launch_program(const json& request) {
  const json& args = launch_args_;
  const std::string program = string_arg(args, "program");
  if (program.empty()) {
    fail(request, "the launch needs \"program\", the source to assemble");
    return false;
  }
  const std::string chip = string_arg(args, "chip", "8052");
  if (chip != "8051" && chip != "8052") {
    fail(request, "\"chip\" is 8051 or 8052, not '" + chip + "'");
    return false;
  }
  const double clock = args.contains("clock") ? args.at("clock").get<double>() : 11059200.0;
  // Written as a negated range so that a NaN is refused too. registers() divides by this value, so
  // it must not be zero.
  if (!(clock > 0 && clock < 1e12)) {
    fail(request, "\"clock\" is the oscillator's frequency in Hz, above 0");
    return false;
  }
  const auto serial = text_as_bytes(string_arg(args, "serialIn"));
  if (!serial) {
    fail(request, "\"serialIn\" holds a character above U+00FF: each character is one byte");
    return false;
  }
  const bool stop_on_entry = args.contains("stopOnEntry") && args.at("stopOnEntry").get<bool>();
  // Assembled into a local, so an error in the source during a restart does not touch the program
  // that is loaded.
  Debuggee assembled = Debuggee::assemble(program);
  if (!assembled.error.empty()) {
    fail(request, "the assembly of " + program + " failed:\n" + assembled.error);
    return false;
  }
  program_ = std::move(assembled);
  stop_on_entry_ = stop_on_entry;
  clock_ = clock;
  serial_in_ = *serial;
  // A new State for every launch, so that memory, registers and cycle count do not carry over from
  // the run before.
  state_ = std::make_unique<sim::State>();
  state_->chip = chip == "8051" ? sim::Chip::i8051 : sim::Chip::i8052;
  // The machine gets its own copy of the code. What write_memory changes there does not reach
  // program_, and a restart assembles the source again.
  state_->code = program_.code;
  sim::reset(*state_);
  state_->serial_in.assign(serial_in_.begin(), serial_in_.end());
  // Breakpoints are kept by source line, and the lines may have other addresses in the program
  // just assembled.
  rebuild_breaks();
  return true;
}

void Adapter::launch(const json& request, const json& args) {
  if (phase_ != Phase::initialized) return fail(request, "'launch' comes once, after 'initialize'");
  launch_args_ = args;
  // The phase stays initialized after a failure, so the client may correct the arguments and send
  // 'launch' again.
  if (!launch_program(request)) return;
  phase_ = Phase::configuring;
  respond(request);
  // Sent once the program is loaded, because it invites the client to set breakpoints, and
  // set_breakpoints needs the program to place them.
  event("initialized");
}

void Adapter::configuration_done(const json& request, const json&) {
  if (phase_ != Phase::configuring) return fail(request, "'configurationDone' comes once, after 'launch'");
  respond(request);
  if (stop_on_entry_) return stop("entry");
  // Unlike 'continue', a fresh start leaves this false, so a breakpoint on the very first
  // instruction stops the program before it executes.
  resumed_ = false;
  start_running(Goal::free);
}

void Adapter::threads(const json& request, const json&) {
  respond(request, {{"threads", json::array({{{"id", kThread}, {"name", "8051"}}})}});
}

void Adapter::restart(const json& request, const json& args) {
  // An ended program may be restarted too, as launch_program builds the machine anew.
  if (phase_ != Phase::stopped && phase_ != Phase::running && phase_ != Phase::ended)
    return fail(request, "'restart' needs a launched program");
  const json saved = launch_args_;
  if (args.contains("arguments") && args["arguments"].is_object()) launch_args_ = args["arguments"];
  if (!launch_program(request)) {
    launch_args_ = saved;
    return;
  }
  // The response comes before the breakpoint events, which report places that launch_program has
  // already worked out.
  respond(request);
  // The program may have changed: each breakpoint where it lands now.
  for (const auto& [path, breaks] : breaks_)
    for (const Break& b : breaks)
      event("breakpoint", {{"reason", "changed"}, {"breakpoint", break_json(program_.file_of(path), b)}});
  if (stop_on_entry_) return stop("entry");
  resumed_ = false;
  start_running(Goal::free);
}

void Adapter::disconnect(const json& request, const json&) {
  respond(request);
  // Set after the response has been handed to send_, so the client still gets its answer.
  exited_ = true;
  phase_ = Phase::ended;
}

void Adapter::terminate(const json& request, const json&) {
  if (phase_ == Phase::fresh || phase_ == Phase::initialized) return fail(request, "'terminate' needs a launched program");
  respond(request);
  flush_serial();
  phase_ = Phase::ended;
  event("terminated");
}

// ---------------------------------------------------------------------------
// Breakpoints

void Adapter::map_breaks(const std::string& path, std::vector<Break>& breaks) {
  const int file = program_.file_of(path);
  for (Break& b : breaks) {
    // Always placed from the line asked for, not from where the breakpoint landed last time;
    // otherwise it could drift further down with each restart. A path outside the program gives an
    // empty LineBreak, which break_json reports as unverified.
    const LineBreak landed = file < 0 ? LineBreak{} : program_.line_break(file, b.asked);
    b.line = landed.line;
    b.addresses = landed.addresses;
  }
}

void Adapter::rebuild_breaks() {
  // Built from nothing each time, so that addresses of removed or moved breakpoints do not linger.
  // Where two breakpoints share an address, the first one visited keeps it, and a stop names that
  // one.
  std::fill(break_at_.begin(), break_at_.end(), 0);
  for (auto& [path, breaks] : breaks_) {
    map_breaks(path, breaks);
    for (const Break& b : breaks)
      for (std::uint16_t a : b.addresses)
        if (!break_at_[a]) break_at_[a] = b.id;
  }
}

json Adapter::break_json(int file, const Break& b) const {
  // A line of 0 means that the breakpoint landed nowhere; the asked line is then sent back with
  // the reason.
  json one{{"id", b.id}, {"verified", b.line > 0}};
  if (b.line > 0) {
    one["line"] = b.line;
    one["source"] = source_of(file);
  } else {
    one["line"] = b.asked;
    one["message"] = file < 0 ? "not a file of the program" : "no instruction at or after this line";
  }
  return one;
}

void Adapter::set_breakpoints(const json& request, const json& args) {
  // Without a program there are no lines to place breakpoints on. Later they may be set in any
  // phase, also while the program runs.
  if (phase_ == Phase::initialized) return fail(request, "breakpoints are set after 'launch'");
  const json source = args.value("source", json::object());
  const std::string path = string_arg(source, "path");
  if (path.empty()) return fail(request, "the breakpoints' source has no path");
  std::vector<Break> breaks;
  const json lines = args.value("breakpoints", json::array());
  for (const json& b : lines) breaks.push_back(Break{next_break_id_++, 0, static_cast<int>(number_arg(b, "line")), {}});
  const int file = program_.file_of(path);
  // The request carries the whole set for its source, so the old set is replaced and an empty list
  // clears it. Breakpoints in other sources stay.
  breaks_[path] = std::move(breaks);
  rebuild_breaks();
  json answer = json::array();
  for (const Break& b : breaks_[path]) answer.push_back(break_json(file, b));
  respond(request, {{"breakpoints", std::move(answer)}});
}

void Adapter::set_exception_breakpoints(const json& request, const json&) {
  respond(request, {{"breakpoints", json::array()}});
}

// ---------------------------------------------------------------------------
// Running

void Adapter::start_running(Goal goal) {
  // Only chooses what ends the run; instructions are executed by work(). The handler returns at
  // once, which lets a 'pause' be handled between two slices.
  goal_ = goal;
  phase_ = Phase::running;
}

/// Executes one instruction; false when the run stopped (a stop or exit was sent).
bool Adapter::step_once(bool check_break) {
  sim::State& s = *state_;
  // Tested before the instruction executes, so the program stops with the breakpoint's line still
  // to come.
  if (check_break && break_at_[s.pc]) {
    stop("breakpoint", "", json::array({break_at_[s.pc]}));
    return false;
  }
  const std::uint8_t opcode = s.code[s.pc];
  // Opcode and SP are taken before the step: afterwards PC is elsewhere, and a return has already
  // lowered SP by two.
  const std::uint8_t sp = s.sfr[sim::sfr::SP - 0x80];
  const sim::StepResult result = sim::step(s);
  if (result.event == sim::Event::error) {
    stop("exception", "opcode A5h at " + hex(s.pc, 4) + " is no instruction");
    return false;
  }
  if (result.event == sim::Event::halt) {
    flush_serial();
    // The phase changes before the events go out, and the false result ends the slice in work().
    phase_ = Phase::ended;
    event("exited", {{"exitCode", 0}});
    event("terminated");
    return false;
  }
  // PC alone would not do: a recursive call passes the same address with a deeper stack. After an
  // LCALL at 0100h with SP 07h, the goal is 0103h with SP 07h again; an inner return to 0103h with
  // SP 09h runs on.
  if (goal_ == Goal::over && s.pc == goal_pc_ && s.sfr[sim::sfr::SP - 0x80] == goal_sp_) {
    stop("step");
    return false;
  }
  // Uses SP from before the return. Stepping out with SP 09h, a further call raises it to 0Bh, so
  // that call's RET is passed over (0Bh > 09h), while the RET at 09h ends the run.
  if (goal_ == Goal::out && is_return(opcode) && sp <= goal_sp_) {
    stop("step");
    return false;
  }
  return true;
}

void Adapter::work() {
  if (phase_ != Phase::running) return;
  // At most slice_ instructions per call, so a program that loops for ever cannot keep the adapter
  // from its next request. The owner has to call again while the phase is running.
  for (int i = 0; i < slice_; ++i) {
    // The breakpoint test is skipped for just the first instruction after a resume. Otherwise a
    // program stopped on a breakpoint would stop there again without moving.
    const bool check = !resumed_;
    resumed_ = false;
    if (!step_once(check)) return;
  }
  flush_serial();
}

void Adapter::continue_(const json& request, const json&) {
  respond(request, {{"allThreadsContinued", true}});
  resumed_ = true;
  start_running(Goal::free);
}

void Adapter::next(const json& request, const json&) {
  respond(request);
  const sim::State& s = *state_;
  const std::uint8_t opcode = s.code[s.pc];
  // Anything but a call is a single step. The request is passed on with its own command, "next",
  // by which step_in knows that it was already answered.
  if (!is_call(opcode)) return step_in(request, json::object());
  // The address after the call, which is where the callee returns to: PC plus 3 for LCALL, plus 2
  // for ACALL.
  goal_pc_ = static_cast<std::uint16_t>(s.pc + sim::instruction_size(opcode));
  goal_sp_ = s.sfr[sim::sfr::SP - 0x80];
  resumed_ = true;
  start_running(Goal::over);
}

void Adapter::step_in(const json& request, const json&) {
  if (request.value("command", "") == "stepIn") respond(request);
  // Clears a goal left from an earlier run; with it, step_once could send its own stop for this
  // instruction.
  goal_ = Goal::free;
  phase_ = Phase::running;
  // A false result means that step_once has sent a stop or an end itself, so a second stop event
  // must not follow. Breakpoints are not tested, as one step ends here anyway.
  if (step_once(false)) stop("step");
}

void Adapter::step_out(const json& request, const json&) {
  respond(request);
  // The stack level at the moment of the request; step_once compares each return with it.
  // Breakpoints met on the way still stop the run.
  goal_sp_ = state_->sfr[sim::sfr::SP - 0x80];
  resumed_ = true;
  start_running(Goal::out);
}

void Adapter::pause(const json& request, const json&) {
  if (phase_ != Phase::running) return fail(request, "the program is not running");
  respond(request);
  stop("pause");
}

// ---------------------------------------------------------------------------
// Where the program is

json Adapter::source_of(int file) const {
  // A file number outside the program's paths, such as the -1 of an address without a source line,
  // gives null.
  if (file < 0 || static_cast<std::size_t>(file) >= program_.paths.size()) return json();
  const std::string& path = program_.paths[static_cast<std::size_t>(file)];
  return {{"name", std::filesystem::path(path).filename().string()}, {"path", path}};
}

json Adapter::frame_at(int id, std::uint16_t pc, const std::string& name) const {
  const Place place = program_.place(pc);
  // An address with no source place is still a frame: it gets column 0, no source, and the hint
  // "subtle". An address without a name nearby is shown as its number.
  json frame{{"id", id}, {"name", name.empty() ? hex(pc, 4) : name}, {"line", place.line}, {"column", place.file < 0 ? 0 : 1},
             {"instructionPointerReference", address_text(pc)}};
  if (place.file >= 0) frame["source"] = source_of(place.file);
  else frame["presentationHint"] = "subtle";
  return frame;
}

void Adapter::stack_trace(const json& request, const json& args) {
  const sim::State& s = *state_;
  json frames = json::array();
  frames.push_back(frame_at(1, s.pc, program_.name_near(s.pc)));
  // Return addresses that LCALL or ACALL pushed: a pair on the stack whose
  // address follows a call instruction. Bytes between them (PUSH) are passed
  // over, up to kMostPushed of them: past that, the stack is not followed.
  constexpr int kMostPushed = 16;
  // An int, not a byte, so that going down cannot wrap round to the top of the stack.
  int sp = s.sfr[sim::sfr::SP - 0x80];
  int passed = 0;
  // SP is 07h after a reset, so the first call's pair lies at 08h and 09h; below 9 no whole pair
  // is left. The other two limits keep a damaged stack from giving endless or made-up frames.
  while (sp >= 9 && frames.size() < 128 && passed <= kMostPushed) {
    // A call pushes the low byte first, so the high byte is on top. An LCALL at 0100h leaves 03h
    // at 08h and 01h at 09h; back is 0103h, and three bytes before it stands the 12h that confirms
    // the call.
    const auto back = static_cast<std::uint16_t>(stack_byte(s, sp) << 8 | stack_byte(s, sp - 1));
    const auto lcall = static_cast<std::uint16_t>(back - 3), acall = static_cast<std::uint16_t>(back - 2);
    std::optional<std::uint16_t> call;
    if (s.code[lcall] == 0x12) call = lcall;
    else if ((s.code[acall] & 0x1F) == 0x11 && ((acall + 2) & 0xF800) == (back & 0xF800)) call = acall;
    if (!call) {
      --sp;
      ++passed;
      continue;
    }
    // Counted afresh for each frame, so the limit is on the pushed bytes between two return
    // addresses and not on the whole stack.
    passed = 0;
    // The frame shows the call instruction, not the address returned to, so its line is the one
    // that made the call.
    frames.push_back(frame_at(static_cast<int>(frames.size()) + 1, *call, program_.name_near(*call)));
    sp -= 2;
  }
  const long start = std::max(0L, bounded_arg(args, "startFrame"));
  const long levels = bounded_arg(args, "levels");
  json shown = json::array();
  // With "levels" missing or 0, all frames from the start on are shown. totalFrames stays the full
  // count, so the client can ask for the rest.
  for (long i = start; i < static_cast<long>(frames.size()) && (levels <= 0 || i < start + levels); ++i)
    shown.push_back(frames[static_cast<std::size_t>(i)]);
  respond(request, {{"stackFrames", std::move(shown)}, {"totalFrames", frames.size()}});
}

// ---------------------------------------------------------------------------
// Variables

std::uint8_t Adapter::bank() const { return (state_->sfr[sim::sfr::PSW - 0x80] >> 3) & 3; }

json Adapter::registers() const {
  const sim::State& s = *state_;
  auto sfr = [&](int a) { return s.sfr[static_cast<std::size_t>(a - 0x80)]; };
  json vars = json::array();
  auto add = [&](const std::string& name, const std::string& value, int ref = 0) {
    vars.push_back({{"name", name}, {"value", value}, {"variablesReference", ref}});
  };
  add("A", hex(sfr(sim::sfr::ACC)));
  add("B", hex(sfr(sim::sfr::B)));
  add("SP", hex(sfr(sim::sfr::SP)));
  add("DPTR", hex(static_cast<unsigned>(sfr(sim::sfr::DPH) << 8 | sfr(sim::sfr::DPL)), 4));
  add("PC", hex(s.pc, 4));
  // The one register with a reference: opening it makes the client ask for kFlags.
  add("PSW", hex(sfr(sim::sfr::PSW)), kFlags);
  add("bank", std::to_string(bank()));
  for (int r = 0; r < 8; ++r) add(std::string(1, 'R').append(std::to_string(r)), hex(s.iram[static_cast<std::size_t>(bank() * 8 + r)]));
  add("cycles", std::to_string(s.cycles));
  char time[64];
  // A machine cycle is 12 periods of the oscillator: at 11059200 Hz, 921600 cycles make 1.000000
  // s.
  std::snprintf(time, sizeof time, "%.6f s", static_cast<double>(s.cycles) * 12.0 / clock_);
  add("time", time);
  return vars;
}

json Adapter::flags() const {
  json vars = json::array();
  const std::uint8_t psw = state_->sfr[sim::sfr::PSW - 0x80];
  for (const Flag& f : kFlagBits)
    vars.push_back({{"name", f.name}, {"value", std::to_string((psw >> f.bit) & 1)}, {"variablesReference", 0}});
  return vars;
}

json Adapter::sfrs() const {
  std::vector<std::pair<int, std::string>> named;
  for (const face::Word& w : face::reserved_words())
    if (w.kind == face::WordKind::sfr) named.emplace_back(w.value, upper(std::string(w.text)));
  // Pairs sort by address first, then by name, so several names of one address stay together.
  std::stable_sort(named.begin(), named.end());
  json vars = json::array();
  for (const auto& [address, name] : named)
    vars.push_back({{"name", name}, {"value", hex(sim::read_sfr(*state_, static_cast<std::uint8_t>(address)))},
                    {"evaluateName", name}, {"variablesReference", 0}});
  return vars;
}

json Adapter::ram_rows() const {
  json vars = json::array();
  // The 8051 has 128 bytes of internal RAM, 8 rows of 16; the 8052 has 256. variables and
  // set_variable use the same bound, so a reference to a row that is not there is refused.
  const int rows = state_->chip == sim::Chip::i8051 ? 8 : 16;
  for (int row = 0; row < rows; ++row) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, i ? " %02X" : "%02X", state_->iram[static_cast<std::size_t>(row * 16 + i)]);
      bytes += b;
    }
    vars.push_back({{"name", hex(static_cast<unsigned>(row * 16))}, {"value", bytes}, {"variablesReference", kRow + row},
                    {"memoryReference", "iram"}});
  }
  return vars;
}

json Adapter::ram_row(int row) const {
  json vars = json::array();
  for (int i = 0; i < 16; ++i) {
    const int address = row * 16 + i;
    vars.push_back({{"name", hex(static_cast<unsigned>(address))},
                    {"value", hex(state_->iram[static_cast<std::size_t>(address)])},
                    {"evaluateName", std::string(1, '@').append(hex(static_cast<unsigned>(address)))}, {"variablesReference", 0}});
  }
  return vars;
}

void Adapter::scopes(const json& request, const json&) {
  respond(request, {{"scopes", json::array({{{"name", "Registers"}, {"variablesReference", kRegisters},
                                              {"presentationHint", "registers"}, {"expensive", false}},
                                             {{"name", "SFRs"}, {"variablesReference", kSfrs}, {"expensive", false}},
                                             {{"name", "Internal RAM"}, {"variablesReference", kRam}, {"expensive", false}}})}});
}

void Adapter::variables(const json& request, const json& args) {
  const long ref = number_arg(args, "variablesReference");
  // Row references run from 16 to 23 on the 8051 and to 31 on the 8052; ram_row does no check of
  // its own and relies on this one.
  const int rows = state_->chip == sim::Chip::i8051 ? 8 : 16;
  json vars;
  if (ref == kRegisters) vars = registers();
  else if (ref == kFlags) vars = flags();
  else if (ref == kSfrs) vars = sfrs();
  else if (ref == kRam) vars = ram_rows();
  else if (ref >= kRow && ref < kRow + rows) vars = ram_row(static_cast<int>(ref - kRow));
  else return fail(request, "no variables have the reference " + std::to_string(ref));
  respond(request, {{"variables", std::move(vars)}});
}

// Builds the whole list again and picks the name out of it, so the text has the same form as in
// the variables view. It expects a reference that set_variable has accepted.
std::string Adapter::variable_value(int reference, const std::string& name) const {
  json vars = reference == kRegisters ? registers() : reference == kFlags ? flags() : reference == kSfrs ? sfrs()
              : reference == kRam ? ram_rows() : ram_row(reference - kRow);
  for (const json& v : vars)
    if (v["name"] == name) return v["value"].get<std::string>();
  return "";
}

/// Writes `value` to the variable; an error text, or empty when written.
std::string Adapter::set_value(int reference, const std::string& name, unsigned value) {
  sim::State& s = *state_;
  auto at = [&](int a) -> std::uint8_t& { return s.sfr[static_cast<std::size_t>(a - 0x80)]; };
  // P is set when A has an odd number of ones: 07h has three, so P is 1.
  auto fix_parity = [&] { at(sim::sfr::PSW) = static_cast<std::uint8_t>((at(sim::sfr::PSW) & 0xFE) | __builtin_parity(at(sim::sfr::ACC))); };
  const std::string n = upper(name);
  if (reference == kFlags) {
    for (const Flag& f : kFlagBits) {
      if (n != f.name) continue;
      if (f.bit == 0) return "P is the parity of A: set A instead";
      if (value > 1) return "a flag is 0 or 1";
      // Clears the flag's bit and puts the new one in: with PSW 81h, setting AC (bit 6) to 1 gives
      // C1h.
      at(sim::sfr::PSW) = static_cast<std::uint8_t>((at(sim::sfr::PSW) & ~(1 << f.bit)) | (value << f.bit));
      return "";
    }
    return "no flag " + name;
  }
  if (reference >= kRow || reference == kRam) {
    // A byte of RAM goes by its address as ram_row names it, so the name is read back as a number.
    const auto address = parse_number(name, 0xFF);
    if (!address) return "no byte " + name;
    if (value > 0xFF) return "a byte is at most 0FFh";
    if (s.chip == sim::Chip::i8051 && *address >= 0x80) return "the 8051 has no internal RAM at " + name;
    s.iram[*address] = static_cast<std::uint8_t>(value);
    return "";
  }
  // These two come before the check for a byte, as their values may need 16 bits.
  if (reference == kRegisters && (n == "PC" || n == "DPTR")) {
    if (n == "PC") s.pc = static_cast<std::uint16_t>(value);
    else at(sim::sfr::DPH) = static_cast<std::uint8_t>(value >> 8), at(sim::sfr::DPL) = static_cast<std::uint8_t>(value);
    return "";
  }
  if (value > 0xFF) return "a byte is at most 0FFh";
  if (reference == kRegisters && n.size() == 2 && n[0] == 'R' && n[1] >= '0' && n[1] <= '7') {
    s.iram[static_cast<std::size_t>(bank() * 8 + (n[1] - '0'))] = static_cast<std::uint8_t>(value);
    return "";
  }
  // SFR addresses begin at 80h, so 0 can stand for "not found". Names such as "bank", "cycles" and
  // "time" are shown among the registers but not in the table, and end up refused.
  int address = 0;
  if (reference == kRegisters) {
    for (const Register& r : kRegisterNames)
      if (n == r.name) address = r.sfr;
  } else if (reference == kSfrs) {
    const face::Word* w = face::find_word(name);
    if (w && w->kind == face::WordKind::sfr) address = w->value;
  }
  if (!address) return "'" + name + "' cannot be set";
  at(address) = static_cast<std::uint8_t>(value);
  // Runs after every SFR write, because a new A changes P and a written PSW may carry a P that
  // does not fit A.
  fix_parity();
  return "";
}

void Adapter::set_variable(const json& request, const json& args) {
  const int ref = static_cast<int>(number_arg(args, "variablesReference"));
  const std::string name = string_arg(args, "name");
  const auto value = parse_number(trim(string_arg(args, "value")));
  const int rows = state_->chip == sim::Chip::i8051 ? 8 : 16;
  // The list of RAM rows, kRam, is left out on purpose: its values are 16 bytes each, and one
  // number cannot replace them. Single bytes are set through their row.
  if (ref != kRegisters && ref != kFlags && ref != kSfrs && !(ref >= kRow && ref < kRow + rows))
    return fail(request, "the variables of reference " + std::to_string(ref) + " cannot be set");
  if (!value) return fail(request, "not a number: '" + string_arg(args, "value") + "' (write 5Fh, 0x5F or 95)");
  const std::string error = set_value(ref, name, *value);
  if (!error.empty()) return fail(request, error);
  // Read back from the machine instead of echoed, so the client shows what is now stored.
  respond(request, {{"value", variable_value(ref, name)}});
}

// ---------------------------------------------------------------------------
// Expressions and memory

bool Adapter::evaluate_name(const std::string& text, std::string& result) const {
  const sim::State& s = *state_;
  const std::string n = upper(text);
  if (n.size() == 2 && n[0] == 'R' && n[1] >= '0' && n[1] <= '7') {
    result = hex(s.iram[static_cast<std::size_t>(bank() * 8 + (n[1] - '0'))]);
    return true;
  }
  if (n == "PC" || n == "DPTR") {
    result = hex(n == "PC" ? s.pc : static_cast<unsigned>(s.sfr[sim::sfr::DPH - 0x80] << 8 | s.sfr[sim::sfr::DPL - 0x80]), 4);
    return true;
  }
  // CY is looked up as C, the assembler's word for the carry.
  if (const face::Word* w = face::find_word(n == "CY" ? "C" : text)) {
    if (w->kind == face::WordKind::sfr || (w->kind == face::WordKind::reg && n == "A")) {
      const int address = w->kind == face::WordKind::sfr ? w->value : sim::sfr::ACC;
      result = hex(sim::read_sfr(*state_, static_cast<std::uint8_t>(address)));
      return true;
    }
    if (w->kind == face::WordKind::bit || (w->kind == face::WordKind::reg && n == "C") || n == "CY") {
      // Bits below 80h lie in RAM from 20h on: bit 0Ah is bit 2 of byte 21h. The others belong to
      // the SFR at the address with its low three bits cleared: D7h, the carry, is bit 7 of D0h,
      // PSW.
      const int bit = w->kind == face::WordKind::bit ? w->value : 0xD7;
      const std::uint8_t byte = bit < 0x80 ? s.iram[static_cast<std::size_t>(0x20 + (bit >> 3))]
                                           : sim::read_sfr(*state_, static_cast<std::uint8_t>(bit & 0xF8));
      result = std::to_string((byte >> (bit & 7)) & 1);
      return true;
    }
  }
  if (const auto value = program_.label(text)) {
    result = hex(*value, 4);
    return true;
  }
  if (const auto equ = program_.equ(text)) {
    result = *equ;
    return true;
  }
  return false;
}

void Adapter::evaluate(const json& request, const json& args) {
  const std::string expression = trim(string_arg(args, "expression"));
  std::string result;
  if (!expression.empty() && expression[0] == '@') {
    // The form that ram_row gives as evaluateName, so a byte from the view can be watched.
    // Addresses above 0FFh are refused, which keeps the index inside iram.
    const auto address = parse_number(trim(expression.substr(1)), 0xFF);
    if (!address) return fail(request, "'" + expression + "': @ takes an internal RAM address, 00h to 0FFh");
    if (state_->chip == sim::Chip::i8051 && *address >= 0x80)
      return fail(request, "the 8051 has no internal RAM at " + hex(*address));
    result = hex(state_->iram[*address]);
  } else if (!evaluate_name(expression, result)) {
    return fail(request, "'" + expression + "' is no register, SFR, bit, label or EQU name of the program");
  }
  respond(request, {{"result", result}, {"variablesReference", 0}});
}

namespace {

/// A memory reference: "iram", "xram" or "code", or a code address ("0x0030").
struct Memory {
  std::uint8_t* bytes = nullptr;
  long size = 0;
};

// The pointer leads into the State itself, so writes through it change the machine, and it must
// not be kept past the request. `base` is non-zero only for a code address; an unknown reference
// gives null bytes, which callers must check.
Memory memory_of(sim::State& s, const std::string& reference, long& base) {
  base = 0;
  if (reference == "iram") return {s.iram.data(), s.chip == sim::Chip::i8051 ? 128L : 256L};
  if (reference == "xram") return {s.xram.data(), 65536L};
  if (reference == "code") return {s.code.data(), 65536L};
  if (const auto address = parse_number(reference)) {
    base = *address;
    return {s.code.data(), 65536L};
  }
  return {};
}

}  // namespace

void Adapter::read_memory(const json& request, const json& args) {
  long base = 0;
  const std::string reference = string_arg(args, "memoryReference");
  const Memory memory = memory_of(*state_, reference, base);
  if (!memory.bytes) return fail(request, "no memory '" + reference + "' (iram, xram or code)");
  const long start = base + bounded_arg(args, "offset");
  // A negative count becomes 0, and no read is longer than the largest memory.
  const long count = std::clamp(bounded_arg(args, "count"), 0L, 65536L);
  std::string bytes;
  for (long a = std::max(start, 0L); a < start + count && a < memory.size; ++a) bytes += static_cast<char>(memory.bytes[a]);
  // Bytes asked for below address 0 are taken out of the unreadable count, which covers just those
  // past the end. With start -4 and count 16, 12 bytes are read, 4 skipped and 0 unreadable; with
  // start 120 in the 8051's 128 bytes, 8 are read and 8 unreadable.
  const long skipped = start < 0 ? std::min(-start, count) : 0;
  json body{{"address", address_text(std::max(start, 0L))}, {"data", base64_encode(bytes)}};
  if (static_cast<long>(bytes.size()) < count) body["unreadableBytes"] = count - static_cast<long>(bytes.size()) - skipped;
  respond(request, std::move(body));
}

void Adapter::write_memory(const json& request, const json& args) {
  long base = 0;
  const std::string reference = string_arg(args, "memoryReference");
  const Memory memory = memory_of(*state_, reference, base);
  if (!memory.bytes) return fail(request, "no memory '" + reference + "' (iram, xram or code)");
  const auto data = base64_decode(string_arg(args, "data"));
  if (!data) return fail(request, "the data is not base64");
  const long start = base + bounded_arg(args, "offset");
  // Checked for the whole block before the copy, so a write is done in full or not at all.
  if (start < 0 || start + static_cast<long>(data->size()) > memory.size)
    return fail(request, "the bytes would go past the end of " + reference);
  std::copy(data->begin(), data->end(), memory.bytes + start);
  respond(request, {{"bytesWritten", data->size()}});
}

void Adapter::disassemble(const json& request, const json& args) {
  long base = 0;
  const std::string reference = string_arg(args, "memoryReference");
  if (!memory_of(*state_, reference, base).bytes || reference == "iram" || reference == "xram")
    return fail(request, "disassemble takes a code address, not '" + reference + "'");
  long address = base + bounded_arg(args, "offset");
  const long count = std::clamp(bounded_arg(args, "instructionCount"), 0L, 4096L);
  // Back over whole instructions where the program has them, else over bytes.
  const auto& starts = program_.starts();
  for (long back = bounded_arg(args, "instructionOffset"); back < 0; ++back) {
    // Needs starts() in ascending order. The entry before the first one not below the address is
    // the previous instruction: with starts 0, 3 and 5, two steps back from 5 go to 3 and then 0;
    // a third has none before it and goes to -1.
    auto before = std::lower_bound(starts.begin(), starts.end(), static_cast<std::uint16_t>(std::clamp(address, 0L, 65535L)));
    address = address > 0 && address <= 65535 && before != starts.begin() ? *(before - 1) : address - 1;
  }
  // One of the two loops runs at most, as the offset is either negative or positive. Below address
  // 0 it moves by single places until it reaches the code.
  for (long forward = bounded_arg(args, "instructionOffset"); forward > 0 && address <= 65535; --forward)
    address += address < 0 ? 1 : sim::instruction_size(state_->code[static_cast<std::size_t>(address)]);
  json list = json::array();
  for (long i = 0; i < count; ++i) {
    // Places outside the 64 KB still get a row, marked invalid, so the answer has exactly `count`
    // entries and the client can match them by position.
    if (address < 0 || address > 65535) {
      list.push_back({{"address", address < 0 ? std::string(1, '-').append(std::to_string(-address)) : address_text(address)}, {"instruction", ""},
                      {"presentationHint", "invalid"}});
      ++address;
      continue;
    }
    const auto pc = static_cast<std::uint16_t>(address);
    const int size = sim::instruction_size(state_->code[pc]);
    std::string bytes;
    // An instruction that starts near FFFFh may be longer than the code that is left; its bytes
    // are shown up to the last address.
    for (int b = 0; b < size && pc + b <= 65535; ++b) {
      char text[4];
      std::snprintf(text, sizeof text, b ? " %02X" : "%02X", state_->code[static_cast<std::size_t>(pc + b)]);
      bytes += text;
    }
    json one{{"address", address_text(pc)}, {"instructionBytes", bytes}, {"instruction", sim::disassemble(state_->code, pc)}};
    if (const std::string label = program_.label_at(pc); !label.empty()) one["symbol"] = label;
    if (const Place place = program_.place(pc); place.file >= 0) {
      one["location"] = source_of(place.file);
      one["line"] = place.line;
    }
    list.push_back(std::move(one));
    // The next row starts after the whole instruction, even when it was cut short at the end,
    // which then leads to the invalid rows.
    address += size;
  }
  respond(request, {{"instructions", std::move(list)}});
}

}  // namespace tarnel::dap
