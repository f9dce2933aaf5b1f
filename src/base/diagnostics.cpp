// yyerror: the file name, line number and message, then the source line.
#include "base/diagnostics.h"

namespace tarnel {

void Diagnostics::yyerror(std::string_view message) {
  if (place_) console_.write(place_->file_name());
  console_.printf(" line %d : ", place_ ? place_->line_number() : 0);
  console_.write(message);
  console_.write("\n");
  if (place_) console_.write(place_->shown_line());
  ++n_errors;
  if (recorder) recorder->error(message);
}

}  // namespace tarnel
