// What a run tells a tool that records it. The parts call a recorder only
// when one is attached, once per statement, definition or message at most,
// never per character or token; the recorder asks the run for the rest
// (where the input stands, the location counters, the bytes written).
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnel {

class Recorder {
 public:
  /// The fields whose values are cut to a byte without a message.
  enum class Field { immediate, direct, bit, db_item, data };

  /// A statement was listed (listout, in either pass).
  virtual void statement_listed() = 0;
  /// A counted error was reported (yyerror), after it was printed.
  virtual void error(std::string_view message) = 0;
  /// Pass 1 defined a label: with code_loc, or with data_loc by DS.
  virtual void label(std::string_view name, std::uint16_t value, bool ds) = 0;
  /// Pass 1 recorded an EQU definition.
  virtual void equ(std::string_view name, std::string_view text) = 0;
  /// An .include statement is about to push `target`; `included` follows
  /// with the outcome.
  virtual void include(std::string_view target) = 0;
  virtual void included(bool opened) = 0;
  /// A value did not fit its field: `byte` is what is encoded.
  virtual void cut(Field field, std::int16_t value, std::uint8_t byte) = 0;
  /// An ORG statement is about to emit `count` bytes of 0FFh fill.
  virtual void org_fill(int count) = 0;

 protected:
  ~Recorder() = default;
};

}  // namespace tarnel
