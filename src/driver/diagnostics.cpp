// yyerror: the file name, line number and message, then the source line.
#include "driver/diagnostics.h"

#include "input/line_reader.h"
#include "input/source_file.h"

namespace tarnel {

void Diagnostics::yyerror(std::string_view message) {
  console_.write(source_.src_file_name);
  console_.printf(" line %d : ", source_.src_line);
  console_.write(message);
  console_.write("\n");
  if (reader_) console_.write(reader_->line());
  ++n_errors;
}

}  // namespace tarnel
