// Name resolution against the folder, and the texts before the disk.
#include "input/source_provider.h"

#include <string_view>
#include <vector>

namespace tarnel {
namespace {

// Opens a source by looking its name up among the in-memory texts first and then, when allowed, on
// the disk. The constructor keys the texts by normalised path and lookups normalise the name
// alike, so different spellings of a path meet at one entry. The disk gets the name merely joined
// to the folder, its ".." parts left to the system.
bool is_current(const std::string& folder) { return folder.empty() || folder == "."; }

// `path` with its "." parts and empty parts left out and each ".." taking
// the part before it away, as far as there is one ("a/./b/../c" is "a/c").
std::string normal(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // With nothing left to cancel, ".." stays in a relative path but is dropped at the root:
      // "../../a" is unchanged, "/../a" becomes "/a".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

// A name whose last part is empty, "." or "..": on the disk it can name
// only a folder, so it names no text either.
bool names_a_folder(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  return last.empty() || last == "." || last == "..";
}

}  // namespace

SourceProvider::SourceProvider(std::string folder, const std::map<std::string, std::string>& texts, bool disk,
                               bool regular_only)
    : folder_(is_current(folder) ? std::string() : std::move(folder)), disk_(disk), regular_only_(regular_only) {
  for (const auto& [path, text] : texts)
    if (!path.empty()) texts_[resolve(path)] = &text;
}

std::string SourceProvider::resolve(const std::string& name) const {
  if (folder_.empty() || (!name.empty() && name[0] == '/')) return normal(name);
  return normal(folder_ + "/" + name);
}

std::string SourceProvider::on_disk(const std::string& name) const {
  if (folder_.empty() || name.empty() || name[0] == '/') return name;
  return folder_ + "/" + name;
}

const std::string* SourceProvider::text(const std::string& name) const {
  if (texts_.empty() || name.empty() || name.find('\0') != std::string::npos || names_a_folder(name)) return nullptr;
  auto it = texts_.find(resolve(name));
  return it == texts_.end() ? nullptr : it->second;
}

std::unique_ptr<SourceFile> SourceProvider::open(const std::string& name) const {
  if (const std::string* held = text(name)) return SourceFile::from_text(*held);
  if (!disk_) return nullptr;
  return SourceFile::open(on_disk(name), regular_only_);
}

}  // namespace tarnel
