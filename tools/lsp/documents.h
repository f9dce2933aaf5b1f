// The documents open in the editor: their texts, kept up to date with the
// edits the client sends, and the path of each. These texts shadow the
// files on disk in every assembly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/positions.h"

namespace tarnel::lsp {

struct Document {
  std::string uri;  // as the client spells it
  std::string path;
  int version = 0;
  std::string text;
  /// Which text this is: a number the documents give each text they take
  /// (at its opening and at every change), never the same one twice.
  std::uint64_t edit = 0;
  /// A line's start in `text` that the last edit left where it was: the
  /// next edit's walk to its line may begin there.
  struct LineStart {
    int line = 0;
    std::size_t offset = 0;
  };
  LineStart known = {};
};

/// A position of the protocol: a line from 0 and a character in units of
/// the encoding.
struct Position {
  int line;
  int character;
};

/// One edit of a text: the text between two positions replaced.
struct Change {
  std::optional<std::pair<Position, Position>> range;  // none: the whole text
  std::string text;
};

/// The byte offset of a protocol position in a text whose lines end at each
/// '\n' (a '\r' before it not counted): a line past the end is the text's
/// end, a character past its line's end is the line's end.
std::size_t offset_in(std::string_view text, Position position, Encoding encoding);

class Documents {
 public:
  void open(Document document);
  /// Applies the edits in order; false when `uri` is not open.
  bool change(const std::string& uri, int version, const Change* changes, std::size_t count, Encoding encoding);
  void close(const std::string& uri);

  const Document* by_uri(const std::string& uri) const;
  const Document* by_path(const std::string& path) const;
  /// Every open text by path, as the assembler's sources take them.
  std::map<std::string, std::string> texts() const;
  const std::map<std::string, Document>& all() const { return by_uri_; }

 private:
  std::map<std::string, Document> by_uri_;
  std::uint64_t edits_ = 0;
};

}  // namespace tarnel::lsp
