#pragma once

#include <string>
#include <vector>

#include "core/file_access.h"

namespace korvix {

// Finds INCLUDE files for a front end that searches folders (the command
// line; the window reads names from the current folder only). A relative name is tried in the
// current folder first, then in the folder of the main source, then in each
// -I folder in order; an absolute name and the main source itself are opened
// as given. Every file it opens is remembered, for the dependency rule.
class IncludeSearchFileAccess : public FileAccess {
 public:
  IncludeSearchFileAccess(FileAccess& inner, std::string mainSource, std::vector<std::string> includeFolders);

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<OutputFile> Create(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool SameFile(const std::string& first, const std::string& second) override;

  // The paths of the files read, as opened, each once, in the order first opened.
  const std::vector<std::string>& FilesRead() const { return filesRead_; }

 private:
  // The names under which a relative INCLUDE name is looked for, in order.
  std::vector<std::string> Candidates(const std::string& name) const;
  void Remember(const std::string& path);

  FileAccess& inner_;
  std::string mainSource_;
  std::vector<std::string> searchFolders_;  // after the current folder
  std::vector<std::string> filesRead_;
};

}  // namespace korvix
