// The debug adapter: Debug Adapter Protocol messages (JSON bodies) in,
// responses and events out through a callback, over one simulated 8051.
// A run goes in slices (work()), so that the caller reads messages, a
// pause among them, between slices.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dap/program.h"
#include "sim/machine.h"

namespace tarnel::dap {

class Adapter {
 public:
  using Send = std::function<void(const std::string& body)>;
  /// Instructions a slice of a run executes at most: about a millisecond.
  static constexpr int kSlice = 20000;

  explicit Adapter(Send send, int slice = kSlice);

  /// Handles one message body.
  void handle(const std::string& body);
  /// Answers bytes that were not a message (a frame whose header was bad).
  void bad_frame(const std::string& why);
  /// The program is running: work() has a slice to execute.
  bool running() const { return phase_ == Phase::running; }
  void work();
  /// A disconnect was handled: the adapter is done.
  bool exited() const { return exited_; }

 private:
  using json = nlohmann::json;
  enum class Phase { fresh, initialized, configuring, stopped, running, ended };
  enum class Goal { free, over, out };
  struct Break {
    int id, line, asked;
    std::vector<std::uint16_t> addresses;
  };
  using Handler = void (Adapter::*)(const json& request, const json& args);
  struct Command {
    const char* name;
    Handler handler;
    bool needs_stop;  // only while the program is stopped
  };
  static const Command kCommands[];

  void send(json message);
  void respond(const json& request, json body = json::object());
  void fail(const json& request, const std::string& message);
  void event(const std::string& name, json body = json::object());
  void stop(const std::string& reason, const std::string& text = "", json hit = json());
  void flush_serial();
  bool launch_program(const json& request);
  void start_running(Goal goal);
  bool step_once(bool check_break);
  void map_breaks(const std::string& path, std::vector<Break>& breaks);
  void rebuild_breaks();
  json break_json(int file, const Break& b) const;
  json source_of(int file) const;
  json frame_at(int id, std::uint16_t pc, const std::string& name) const;
  json registers() const;
  json flags() const;
  json sfrs() const;
  json ram_rows() const;
  json ram_row(int row) const;
  std::string set_value(int reference, const std::string& name, unsigned value);
  std::string variable_value(int reference, const std::string& name) const;
  std::uint8_t bank() const;
  bool evaluate_name(const std::string& text, std::string& result) const;

  void initialize(const json& request, const json& args);
  void launch(const json& request, const json& args);
  void set_breakpoints(const json& request, const json& args);
  void set_exception_breakpoints(const json& request, const json& args);
  void configuration_done(const json& request, const json& args);
  void threads(const json& request, const json& args);
  void continue_(const json& request, const json& args);
  void next(const json& request, const json& args);
  void step_in(const json& request, const json& args);
  void step_out(const json& request, const json& args);
  void pause(const json& request, const json& args);
  void restart(const json& request, const json& args);
  void disconnect(const json& request, const json& args);
  void terminate(const json& request, const json& args);
  void stack_trace(const json& request, const json& args);
  void scopes(const json& request, const json& args);
  void variables(const json& request, const json& args);
  void set_variable(const json& request, const json& args);
  void evaluate(const json& request, const json& args);
  void read_memory(const json& request, const json& args);
  void write_memory(const json& request, const json& args);
  void disassemble(const json& request, const json& args);

  Send send_;
  int slice_;
  int seq_ = 1;
  Phase phase_ = Phase::fresh;
  bool exited_ = false;
  json launch_args_;
  bool stop_on_entry_ = false;
  double clock_ = 11059200;
  std::string serial_in_;
  Debuggee program_;
  std::unique_ptr<sim::State> state_;
  std::map<std::string, std::vector<Break>> breaks_;  // by the path the client gave
  std::vector<int> break_at_;                 // by code address: the breakpoint's id, 0 for none
  int next_break_id_ = 1;
  Goal goal_ = Goal::free;
  std::uint16_t goal_pc_ = 0;
  std::uint8_t goal_sp_ = 0;
  bool resumed_ = false;  // the run's first instruction is executed even at a breakpoint
};

}  // namespace tarnel::dap
