// Name resolution against the folder, and the texts before the disk.
#include "input/source_provider.h"

#include <filesystem>

namespace tarnel {
namespace {

bool is_current(const std::string& folder) { return folder.empty() || folder == "."; }

}  // namespace

SourceProvider::SourceProvider(std::string folder, const std::map<std::string, std::string>& texts, bool disk)
    : folder_(is_current(folder) ? std::string() : std::move(folder)), disk_(disk) {
  for (const auto& [path, text] : texts)
    if (!path.empty()) texts_[resolve(path)] = &text;
}

std::string SourceProvider::resolve(const std::string& name) const {
  std::filesystem::path path(name);
  if (!folder_.empty() && path.is_relative()) path = std::filesystem::path(folder_) / path;
  std::string normal = path.lexically_normal().string();
  return normal.empty() ? "." : normal;
}

std::string SourceProvider::on_disk(const std::string& name) const {
  if (folder_.empty() || name.empty() || name[0] == '/') return name;
  return folder_ + "/" + name;
}

const std::string* SourceProvider::text(const std::string& name) const {
  if (texts_.empty() || name.empty() || name.find('\0') != std::string::npos) return nullptr;
  auto it = texts_.find(resolve(name));
  return it == texts_.end() ? nullptr : it->second;
}

std::unique_ptr<SourceFile> SourceProvider::open(const std::string& name) const {
  if (const std::string* held = text(name)) return SourceFile::from_text(*held);
  if (!disk_) return nullptr;
  return SourceFile::open(on_disk(name));
}

}  // namespace tarnel
