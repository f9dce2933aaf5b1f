// Each folder's .a51 files are listed, assembled from the disk with their
// record (nothing written), and kept for the next include file that asks.
#include "lint/programs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace tarnel::lint {
namespace {

// One spelling per file, for comparing paths the runs resolved differently.
std::string same_file(const std::string& path) {
  // The error_code overloads keep a filesystem error from throwing. A path that cannot be made
  // absolute comes back as given; one that cannot be resolved keeps its lexically normal absolute
  // form.
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  const fs::path canonical = fs::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : canonical).string();
}

}  // namespace

// The Programs sit behind unique_ptr in a std::map, so the raw pointers that `including` hands out
// stay good when later folders are added.
const std::vector<std::unique_ptr<Program>>& Programs::of_folder(const std::string& folder) {
  const std::string key = same_file(folder);
  auto it = folders_.find(key);
  if (it != folders_.end()) return it->second;
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened yields the end iterator, so it gets an empty list, which is
  // kept like any other; an error midway keeps the names gathered so far.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code kind_error;
    // The size test leaves out a file named just ".a51".
    if (name.size() > 4 && name.ends_with(".a51") && entry->is_regular_file(kind_error)) names.push_back(name);
  }
  // directory_iterator gives no set order; sorting makes the runs, and so the answers, come by
  // file name.
  std::sort(names.begin(), names.end());
  std::vector<std::unique_ptr<Program>> programs;
  for (const std::string& name : names) {
    auto program = std::make_unique<Program>();
    face::Request request = face::request_for(name);
    request.sources.folder = folder;
    request.sources.regular_only = true;  // never wait on a FIFO met in a folder
    program->sources = request.sources;
    program->result = face::assemble(request);
    programs.push_back(std::move(program));
  }
  return folders_.emplace(key, std::move(programs)).first->second;
}

std::vector<int> Programs::files_at(const Program& program, const std::string& path) {
  const std::string wanted = same_file(path);
  const face::Record& record = program.result.record;
  // The set holds a file once though several includes lead to it, and gives the indexes in rising
  // order. Targets outside the record's file table are dropped before they are used as indexes.
  std::set<int> included;
  for (const face::Include& include : record.includes)
    if (include.target_file >= 0 && include.target_file < static_cast<int>(record.files.size()))
      included.insert(include.target_file);
  std::vector<int> found;
  for (int file : included)
    if (same_file(record.files[static_cast<std::size_t>(file)].path) == wanted) found.push_back(file);
  return found;
}

std::vector<const Program*> Programs::including(const std::string& path, const std::vector<std::string>& folders) {
  std::vector<const Program*> found;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    // Compared by resolved path, so "src" and "./src" count as one folder.
    if (!seen.insert(same_file(folder)).second) continue;
    for (const auto& program : of_folder(folder))
      if (!files_at(*program, path).empty()) found.push_back(program.get());
  }
  return found;
}

}  // namespace tarnel::lint
