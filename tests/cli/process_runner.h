#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvix::testing {

struct ProcessResult {
  int Status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string StandardOutput;
  std::string StandardError;
};

struct ProcessOptions {
  std::string WorkingFolder;
  // Variables to set (a value) or to remove (no value) in the child's environment.
  std::map<std::string, std::optional<std::string>> Environment;
  // Connect standard error to a pseudo-terminal instead of a file, so that the
  // program sees a terminal there.
  bool StandardErrorOnTerminal = false;
};

// False where the system offers no pseudo-terminal (some containers).
bool PseudoTerminalAvailable();

// Runs program with the arguments, waits for it and collects what it printed.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options);

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file at a path relative to the folder, creating folders on the way.
  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace korvix::testing
