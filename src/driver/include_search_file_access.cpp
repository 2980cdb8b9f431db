#include "driver/include_search_file_access.h"

#include <algorithm>

#include "core/io_failure.h"

namespace korvix {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The folder part of a path as written, empty for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

IncludeSearchFileAccess::IncludeSearchFileAccess(FileAccess& inner, std::string mainSource,
                                                 std::vector<std::string> includeFolders)
    : inner_(inner), mainSource_(std::move(mainSource)) {
  std::string sourceFolder = FolderOf(mainSource_);
  if (!sourceFolder.empty() && sourceFolder != ".") searchFolders_.push_back(std::move(sourceFolder));
  for (std::string& folder : includeFolders) {
    if (!folder.empty()) searchFolders_.push_back(std::move(folder));
  }
}

std::vector<std::string> IncludeSearchFileAccess::Candidates(const std::string& name) const {
  std::vector<std::string> candidates{name};
  for (const std::string& folder : searchFolders_) candidates.push_back(Join(folder, name));
  return candidates;
}

std::unique_ptr<InputFile> IncludeSearchFileAccess::OpenForReading(const std::string& path) {
  if (path == mainSource_ || path.empty() || path[0] == '/') {
    auto file = inner_.OpenForReading(path);
    Remember(path);
    return file;
  }
  for (const std::string& candidate : Candidates(path)) {
    if (!inner_.Exists(candidate)) continue;
    auto file = inner_.OpenForReading(candidate);
    Remember(candidate);
    return file;
  }
  std::string searched = "No such file or directory (searched .";
  for (const std::string& folder : searchFolders_) searched += ", " + folder;
  searched += ")";
  throw MakeIoFailure("cannot open", path, searched);
}

void IncludeSearchFileAccess::Remember(const std::string& path) {
  if (std::find(filesRead_.begin(), filesRead_.end(), path) == filesRead_.end()) filesRead_.push_back(path);
}

std::unique_ptr<OutputFile> IncludeSearchFileAccess::Create(const std::string& path) { return inner_.Create(path); }

bool IncludeSearchFileAccess::Exists(const std::string& path) { return inner_.Exists(path); }

bool IncludeSearchFileAccess::SameFile(const std::string& first, const std::string& second) {
  return inner_.SameFile(first, second);
}

}  // namespace korvix
