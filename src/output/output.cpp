// Image bytes in emission order, and listing lines of "%04X " address and
// "%02X " byte fields, twelve to a line, the source text from column 41.
#include "output/output.h"

#include <cstring>

#include "base/console.h"
#include "base/messages.h"
#include "input/line_reader.h"

namespace tarnel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

Output::~Output() {
  if (console_.write_error() == 0) return;
  out_file.abandon();
  out_lstfile.abandon();
}

// Pass 2: the byte to the image and, with a listing, its field; vcode_loc
// is still the byte's address.
void Output::write_code(std::uint8_t code) {
  out_file.put(code);
  if (run_.listflag != 1) return;
  char* const text = liststr.text;
  std::size_t n = liststr.size;
  if (n == 0) {
    const unsigned a = loc_.vcode_loc;
    text[0] = kHex[a >> 12], text[1] = kHex[(a >> 8) & 15], text[2] = kHex[(a >> 4) & 15], text[3] = kHex[a & 15];
    text[4] = ' ';
    n = 5;
  }
  if (n + 3 >= kListLineSize) {
    console_.write(msg::kListOverflow);
  } else {
    text[n] = kHex[code >> 4], text[n + 1] = kHex[code & 15], text[n + 2] = ' ';
    n += 3;
  }
  if (n >= kSourceColumn) {  // a line of bytes, closed by its newline
    text[n++] = '\n';
    out_lstfile.write(std::string_view(text, n));
    n = 0;
  }
  liststr.size = n;
}

// A listed statement: its listing line, and the recorder told.
void Output::close_statement() {
  if (lists_) list_line();
  if (recorder) recorder->statement_listed();
}

// The byte column padded to 40 characters, then the processed line.
void Output::list_line() {
  std::size_t n = liststr.size;
  if (n < kSourceColumn) {
    std::memset(liststr.text + n, ' ', kSourceColumn - n);
    liststr.size = n = kSourceColumn;
  }
  const std::string_view line = reader_.line();
  if (n + line.size() < kListLineSize) {
    out_lstfile.write(std::string_view(liststr.text, n));
    out_lstfile.write(line);
    liststr.clear();
  } else {
    console_.write(msg::kListOverflow);
  }
}

}  // namespace tarnel
