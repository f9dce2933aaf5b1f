// The one path for counted errors (yyerror) and for the conditions that end
// the run (Fatal, caught by the driver).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/console.h"

namespace tarnel {

struct CurrentSource;
class LineReader;

/// Thrown for the conditions that end the process; the driver prints the
/// message exactly as held and yields status 1.
struct Fatal {
  std::string message;
};

class Diagnostics {
 public:
  Diagnostics(Console& console, const CurrentSource& source) : console_(console), source_(source) {}
  void attach(LineReader& reader) { reader_ = &reader; }

  /// Prints "<file> line <n> : <message>", then the processed source line,
  /// and counts the error.
  void yyerror(std::string_view message);

  Console& console() { return console_; }
  int n_errors = 0;

 private:
  Console& console_;
  const CurrentSource& source_;
  LineReader* reader_ = nullptr;
};

}  // namespace tarnel
