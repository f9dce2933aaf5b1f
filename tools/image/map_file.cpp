// The map's rows: one per label or EQU definition, sorted twice, written as
// aligned columns; then the code ranges of the image.
#include "image/map_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

#include "image/code_ranges.h"
#include "image/dependencies.h"

namespace tarnel::image {
namespace {

// Turns the record of an assembly run into the text of the map. Labels and EQU names are first
// gathered into one vector of rows whose cells are already printable text, so column widths are
// measured on what is really printed. The two name tables are then sorted lists of pointers into
// that vector, which must neither grow nor go away until both tables have been rendered. The code
// ranges skip the rows and are worked out from the record and the image size.
struct Row {
  std::string name;
  std::string value;  // 0030h, or an EQU's text
  const char* kind;
  std::string place;  // file:line
  int address;        // -1 for an EQU name
  std::size_t order;  // in reading order, which breaks ties
};

std::string hex(std::size_t value, int digits) {
  // `digits` is a minimum: with 4, 30h gives 0030h, while 12345h keeps its five digits.
  char text[24];
  std::snprintf(text, sizeof text, "%0*zXh", digits, value);
  return text;
}

std::string bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

const char* kind_name(face::LabelKind kind) {
  switch (kind) {
    case face::LabelKind::code:
      return "code";
    case face::LabelKind::ds:
      return "ds";
    case face::LabelKind::local:
      break;
  }
  return "local";
}

std::vector<Row> rows_of(const face::Record& record, const std::vector<std::string>& names) {
  auto place = [&](int file, int line) {
    // A file index without a name prints as "?", with the line number kept.
    const bool known = file >= 0 && file < static_cast<int>(names.size());
    return printable(known ? names[static_cast<std::size_t>(file)] : std::string("?")) + ":" + std::to_string(line);
  };
  std::vector<Row> rows;
  // `rows.size()` is read before the row is added, so `order` is the row's own index; an EQU name
  // sorts after a label of the same name.
  for (const face::Label& label : record.labels)
    rows.push_back({printable(label.name), hex(label.value, 4), kind_name(label.kind), place(label.file, label.line),
                    label.value, rows.size()});
  for (const face::Equ& equ : record.equs)
    rows.push_back({printable(equ.name), printable(equ.text), "equ", place(equ.file, equ.line), -1, rows.size()});
  return rows;
}

std::string table(const std::string& title, const std::vector<const Row*>& rows) {
  // The starting widths are the lengths of "Name" and "Value", so the padding subtractions below
  // cannot go under zero for the heading.
  std::size_t name_width = 4, value_width = 5;
  for (const Row* row : rows) {
    name_width = std::max(name_width, row->name.size());
    value_width = std::max(value_width, row->value.size());
  }
  auto line = [&](const std::string& name, const std::string& value, const std::string& kind,
                  const std::string& place) {
    // Kinds must stay within 7 characters, as `7 - kind.size()` is unsigned; "local" gets two
    // blanks.
    std::string text = "  " + name + std::string(name_width - name.size() + 2, ' ') + value +
                       std::string(value_width - value.size() + 2, ' ') + kind + std::string(7 - kind.size(), ' ') +
                       place;
    return text + "\n";
  };
  std::string text = title + "\n" + line("Name", "Value", "Kind", "Defined at");
  for (const Row* row : rows) text += line(row->name, row->value, row->kind, row->place);
  if (rows.empty()) text += "  (none)\n";
  return text;
}

std::string code_table(const face::Record& record, std::size_t image_size) {
  std::string text = "Code ranges (image bytes, as the HEX holds them)\n";
  const std::optional<std::vector<Range>> code = code_ranges(record, image_size);
  if (!code) return text + "  the code cannot be told from the fill: " + bytes(image_size) + " in all\n";
  // An image of exactly 10000h bytes ends at offset FFFFh, so four digits still suffice.
  const int digits = image_size > 0x10000 ? 5 : 4;
  std::size_t total = 0;
  for (const Range& range : *code) {
    // `end` is exclusive: a range from 0 to 3 prints as 0000h - 0002h, 3 bytes.
    text += "  " + hex(range.begin, digits) + " - " + hex(range.end - 1, digits) + "  " +
            bytes(range.end - range.begin) + "\n";
    total += range.end - range.begin;
  }
  if (code->empty()) text += "  (none)\n";
  return text + "  " + bytes(total) + " of code in an image of " + bytes(image_size) + "\n";
}

}  // namespace

std::string map_text(const face::Record& record, const std::vector<std::string>& names, std::size_t image_size) {
  const std::vector<Row> rows = rows_of(record, names);
  std::vector<const Row*> by_address, by_name;
  for (const Row& row : rows) {
    by_name.push_back(&row);
    // Address 0 is a valid label value; only the -1 of EQU names is kept out.
    if (row.address >= 0) by_address.push_back(&row);
  }
  std::stable_sort(by_address.begin(), by_address.end(), [](const Row* a, const Row* b) {
    return std::tie(a->address, a->name, a->order) < std::tie(b->address, b->name, b->order);
  });
  std::stable_sort(by_name.begin(), by_name.end(), [](const Row* a, const Row* b) {
    return std::tie(a->name, a->order) < std::tie(b->name, b->order);
  });
  return table("Labels by address", by_address) + "\n" + table("Labels and EQU names by name", by_name) + "\n" +
         code_table(record, image_size);
}

}  // namespace tarnel::image
