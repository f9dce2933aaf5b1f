// The face: a Request turned into the run's setup, the run, and its Result;
// the sources read as the run reads them; the vocabulary from the lexer's
// tables.
#include "driver/face.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <sys/stat.h>

#include "base/recorder.h"
#include "driver/assembler.h"
#include "driver/source_reading.h"
#include "input/source_provider.h"
#include "lexer/reserved.h"
#include "lexer/tokens.h"

namespace tarnel::face {

// Carries a plain Request through one run and back: assemble builds the source provider and a
// RunSetup, hands both to run_assembler, then copies the status and the two opened flags into the
// Result. read_source and resolve build a provider from the same Sources, so names resolve by the
// run's own rules. The vocabulary half wraps the lexer's reserved table in Words once, at
// start-up. The assertions hold the numbering that RunRecord::cut depends on when it casts a
// recorder field to a face field.
static_assert(static_cast<int>(Field::data) == static_cast<int>(tarnel::Recorder::Field::data) &&
                  static_cast<int>(Field::db_item) == static_cast<int>(tarnel::Recorder::Field::db_item) &&
                  static_cast<int>(Field::immediate) == static_cast<int>(tarnel::Recorder::Field::immediate),
              "the record's fields are the recorder's");

Request request_for(std::string name, bool listing) {
  Request request;
  request.arguments.push_back(std::move(name));
  if (listing) request.arguments.push_back("l");
  return request;
}

Result assemble(const Request& request, Console& console) {
  const SourceProvider provider(request.sources.folder, request.sources.texts, request.sources.disk,
                               request.sources.regular_only);
  Result result;
  RunSetup setup{provider};
  if (request.outputs == Outputs::memory) {
    setup.image = &result.image;
    setup.listing = &result.listing;
  } else {
    setup.folder = request.sources.folder;
  }
  if (request.record) setup.record = &result.record;
  result.record.compact = request.compact;
  result.record.diagnostics_limit = request.max_diagnostics;
  const std::vector<std::string_view> arguments(request.arguments.begin(), request.arguments.end());
  result.status = run_assembler(arguments, console, setup);
  result.has_image = setup.has_image;
  result.has_listing = setup.has_listing;
  if (request.record && request.texts)
    complete_run_record(result.record, request.sources);
  else if (request.record)
    complete_codes(result.record);
  return result;
}

Result assemble(const Request& request) {
  Console console;
  Result result = assemble(request, console);
  result.console = console.text();
  return result;
}

std::optional<std::string> read_source(const Sources& sources, const std::string& name) {
  const SourceProvider provider(sources.folder, sources.texts, sources.disk, sources.regular_only);
  if (const std::string* text = provider.text(name)) return *text;
  if (!sources.disk || !provider.open(name)) return std::nullopt;  // no file, or a folder
  std::string path = name;
  if (!sources.folder.empty() && sources.folder != "." && (name.empty() || name[0] != '/'))
    path = sources.folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  struct stat st;
  if (sources.regular_only && (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(f);  // replaced since it was opened above
    return std::nullopt;
  }
  // A regular file's text is given the room of its size at once; whatever
  // the size said, the reading goes on to the end. The blocks are read
  // straight from the file and are small enough to be copied without the
  // per-byte string instructions, and the room is never filled with zeros.
  std::string text;
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size));
  std::setvbuf(f, nullptr, _IONBF, 0);
  char block[2048];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
  std::fclose(f);
  return text;
}

std::string resolve(const Sources& sources, const std::string& name) {
  return SourceProvider(sources.folder, {}, sources.disk).resolve(name);
}

namespace {

// Tokens not named here fall through to mnemonic, so a new reserved word of another kind needs its
// own case.
WordKind kind_of(int token) {
  switch (token) {
    case A:
    case AB:
    case C:
    case DPTR:
    case PC:
    case R01:
    case R27:
      return WordKind::reg;
    case NR:
      return WordKind::sfr;
    case NB:
      return WordKind::bit;
    case ORG:
    case DB:
    case DW:
    case DS:
    case DATA:
    case END:
    case WIDTH:
    case HB:
    case LB:
      return WordKind::keyword;
    case SHIFTL:
    case SHIFTR:
      return WordKind::op;
    default:
      return WordKind::mnemonic;  // B1 .. DJNZ
  }
}

// Entry i describes reserved[i]; find_word relies on this when it uses the index from is_reserved
// here.
const std::array<Word, kReservedCount> kWords = [] {
  std::array<Word, kReservedCount> words{};
  for (int i = 0; i < kReservedCount; ++i)
    words[static_cast<std::size_t>(i)] = {reserved[i].s, kind_of(reserved[i].token), reserved[i].val};
  return words;
}();

constexpr std::string_view kDirectives[] = {"include"};

}  // namespace

std::span<const Word> reserved_words() { return kWords; }

// The index's slot is taken only when the word equals its entry letter for
// letter, in any case; the bytes are copied one by one and the entry's
// length is known, so a look-up calls no library function.
const Word* find_word(std::string_view word) {
  if (word.empty() || word.size() > kLongestWord) return nullptr;
  char bytes[8] = {};
  for (std::size_t k = 0; k < word.size(); ++k) bytes[k] = word[k];
  const ReservedSlot* slot = find_reserved(bytes, word.size());
  if (!slot) return nullptr;
  const Word& entry = kWords[static_cast<std::size_t>(slot->index)];
  if (entry.text.size() != word.size()) return nullptr;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char c = word[k];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != entry.text[k]) return nullptr;
  }
  return &entry;
}

std::span<const std::string_view> directives() { return kDirectives; }

}  // namespace tarnel::face
