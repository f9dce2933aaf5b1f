// The one path for counted errors (yyerror) and for the conditions that end
// the run (Fatal, caught by the driver).
#pragma once

#include <string>
#include <string_view>

#include "base/console.h"
#include "base/recorder.h"

namespace tarnel {

/// Thrown for the conditions that end the process; the driver prints the
/// message exactly as held and yields status 1.
struct Fatal {
  std::string message;
};

/// Where the input stands, as a diagnostic shows it. The part that owns the
/// current file, line number and processed line (the line reader) answers.
class SourcePlace {
 public:
  virtual std::string_view file_name() const = 0;
  virtual int line_number() const = 0;
  /// The processed line with its newline, exactly as it is printed.
  virtual std::string_view shown_line() = 0;

 protected:
  ~SourcePlace() = default;
};

class Diagnostics {
 public:
  explicit Diagnostics(Console& console) : console_(console) {}
  /// From now on diagnostics name the file, line and text `place` gives.
  void attach(SourcePlace& place) { place_ = &place; }

  /// Prints "<file> line <n> : <message>", then the processed source line,
  /// and counts the error.
  void yyerror(std::string_view message);

  Console& console() { return console_; }
  int n_errors = 0;
  /// Hears of every counted error, and the parts that hold no recorder of
  /// their own reach it here; null when nothing is recorded.
  Recorder* recorder = nullptr;

 private:
  Console& console_;
  SourcePlace* place_ = nullptr;
};

}  // namespace tarnel
