// File name rules: only the file name counts, never a dot in a folder name.
#include "driver/file_names.h"

namespace tarnel {
namespace {

std::size_t file_name_start(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string source_name(const std::string& name) {
  if (name.find('.', file_name_start(name)) != std::string::npos) return name;
  return name + ".a51";
}

std::string output_name(const std::string& name, const char* extension) {
  std::size_t dot = name.find('.', file_name_start(name));
  return name.substr(0, dot) + extension;
}

}  // namespace tarnel
