// Builds a processed line again from its file's name and line number, for
// the messages of a pass that takes its tokens from a record of them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "input/equ.h"
#include "input/line_reader.h"
#include "input/line_text.h"
#include "input/source_file.h"
#include "input/source_provider.h"

namespace tarnel {

class LineRebuilder {
 public:
  LineRebuilder(EquTable& equ, const SourceProvider& provider) : equ_(equ), provider_(provider) {}

  /// Line `number` (from 1) of the source `name`, processed as the reading
  /// processes a line that is no definition; empty when there is no such
  /// line. Lines asked for in order are read on from the last one.
  std::string_view line(const std::string& name, int number);

 private:
  EquTable& equ_;
  const SourceProvider& provider_;
  std::unique_ptr<SourceFile> file_;
  std::string name_;
  int lines_read_ = 0;  // of file_
  int built_ = 0;       // the line number shown_ holds, 0 for none
  LineText shown_;
  char raw_[LineReader::kRawLineSize + std::max(EquTable::kReadPast, SourceFile::kWritePast)] = {};
};

}  // namespace tarnel
