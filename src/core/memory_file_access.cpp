#include <algorithm>
#include <cstring>

#include "core/file_access.h"
#include "core/io_failure.h"

namespace korvix {
namespace {

class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(std::string content, int& openCount) : content_(std::move(content)), openCount_(&openCount) {
    ++*openCount_;
  }
  ~MemoryInputFile() override { Release(); }
  size_t Read(char* buffer, size_t capacity) override {
    const size_t count = std::min(capacity, content_.size() - offset_);
    std::memcpy(buffer, content_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  void Close() override { Release(); }

 private:
  void Release() {
    if (openCount_ != nullptr) --*openCount_;
    openCount_ = nullptr;
  }
  std::string content_;
  size_t offset_ = 0;
  int* openCount_;
};

// Writes land in the map at once, as they would on a disk.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(std::map<std::string, std::string>& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  void Write(std::string_view bytes) override {
    auto entry = files_.find(path_);
    if (entry == files_.end()) throw MakeIoFailure("cannot write", path_, "No such file or directory");
    entry->second.append(bytes);
  }
  void Flush() override {}
  void Close() override {}

 private:
  std::map<std::string, std::string>& files_;
  std::string path_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileAccess::OpenForReading(const std::string& path) {
  auto entry = Files.find(path);
  if (entry == Files.end()) throw MakeIoFailure("cannot open", path, "No such file or directory");
  return std::make_unique<MemoryInputFile>(entry->second, OpenInputs);
}

std::unique_ptr<OutputFile> MemoryFileAccess::Create(const std::string& path) {
  Files[path].clear();
  return std::make_unique<MemoryOutputFile>(Files, path);
}

void MemoryFileAccess::Rename(const std::string& from, const std::string& to) {
  auto entry = Files.find(from);
  if (entry == Files.end()) throw MakeIoFailure("cannot replace", to, "No such file or directory");
  std::string content = std::move(entry->second);
  Files.erase(entry);
  Files[to] = std::move(content);
}

void MemoryFileAccess::Remove(const std::string& path) noexcept { Files.erase(path); }

bool MemoryFileAccess::SameFile(const std::string& first, const std::string& second) { return first == second; }

}  // namespace korvix
