#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace korvix {

// A file opened for reading. Every failure throws IoFailure naming the file.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to capacity bytes into buffer and gives how many it read; 0
  // only at the end of the file.
  virtual size_t Read(char* buffer, size_t capacity) = 0;
  virtual void Close() = 0;
};

// A file opened for writing. Every failure throws IoFailure naming the file.
// Destroying it without Close() releases it and reports nothing.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Writes one text line: the two parts and a line end (CR LF). The listing
  // writes every line this way, so a file may do it in one step.
  virtual void WriteLine(std::string_view first, std::string_view second) {
    Write(first);
    if (!second.empty()) Write(second);
    Write("\r\n");
  }
  virtual void Flush() = 0;
  virtual void Close() = 0;
};

// Everything the core does with files goes through this interface, so whole
// runs can be made on a disk, in memory, or with failures injected.
class FileAccess {
 public:
  virtual ~FileAccess() = default;
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;
  // Creates the file, replacing one of that name.
  virtual std::unique_ptr<OutputFile> Create(const std::string& path) = 0;
  // Moves a complete file over its final name in one step.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file the run owns; silent when it is not there.
  virtual void Remove(const std::string& path) noexcept = 0;
  // True when both names lead to the same existing file (or are equal).
  virtual bool SameFile(const std::string& first, const std::string& second) = 0;
};

// The real file system, through POSIX calls.
class DiskFileAccess : public FileAccess {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<OutputFile> Create(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) noexcept override;
  bool SameFile(const std::string& first, const std::string& second) override;
};

// A file system held in memory: path to content. Used by tests and fuzzers.
class MemoryFileAccess : public FileAccess {
 public:
  std::map<std::string, std::string> Files;
  int OpenInputs = 0;  // input files opened and not yet closed or destroyed

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<OutputFile> Create(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) noexcept override;
  bool SameFile(const std::string& first, const std::string& second) override;
};

}  // namespace korvix
