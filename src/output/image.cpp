// Image bytes in emission order, and listing lines of "%04X " address and
// "%02X " byte fields, twelve to a line, the source text from column 41.
#include "output/image.h"

#include "driver/console.h"
#include "input/line_reader.h"
#include "parser/actions.h"

namespace tarnel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

void Output::append(std::string_view text) {
  if (liststr.size() + text.size() >= kListLineSize) {
    console_.write("List str overflow\n");
    return;
  }
  liststr.append(text);
}

// Pass 2: the byte to the image and, with a listing, its field; vcode_loc
// is still the byte's address.
void Output::write_code(std::uint8_t code) {
  out_file.put(code);
  if (run_.listflag == 1) {
    if (liststr.empty()) {
      const unsigned a = loc_.vcode_loc;
      const char address[] = {kHex[a >> 12], kHex[(a >> 8) & 15], kHex[(a >> 4) & 15], kHex[a & 15], ' '};
      liststr.assign(address, sizeof address);
    }
    const char field[] = {kHex[code >> 4], kHex[code & 15], ' '};
    append(std::string_view(field, sizeof field));
    if (liststr.size() >= kSourceColumn) {
      liststr.push_back('\n');
      out_lstfile.write(liststr);
      liststr.clear();
    }
  }
}

void Output::list_line() {
  if (liststr.size() < kSourceColumn) liststr.resize(kSourceColumn, ' ');
  const std::string_view line = reader_.line();
  if (kSourceColumn + line.size() < kListLineSize) {
    liststr.append(line);
    out_lstfile.write(liststr);
    liststr.clear();
  } else {
    console_.write("List str overflow\n");
  }
}

}  // namespace tarnel
