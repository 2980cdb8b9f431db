#include "lsp/workspace_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace korvix::lsp {
namespace {

class TextInputFile : public InputFile {
 public:
  TextInputFile(std::shared_ptr<const std::string> text, FileIdentity identity)
      : text_(std::move(text)), identity_(identity) {}
  size_t Read(char* buffer, size_t capacity) override {
    const size_t count = std::min(capacity, text_->size() - offset_);
    if (count != 0) std::memcpy(buffer, text_->data() + offset_, count);
    offset_ += count;
    return count;
  }
  void Close() override {}
  FileIdentity Identity() const override { return identity_; }

 private:
  std::shared_ptr<const std::string> text_;
  FileIdentity identity_;
  size_t offset_ = 0;
};

class DiscardedOutputFile : public OutputFile {
 public:
  void Write(std::string_view /*bytes*/) override {}
  void WriteLine(std::string_view /*first*/, std::string_view /*second*/) override {}
  void Finish(Durability /*durability*/) override {}
  void Commit() override {}
};

FileIdentity TextIdentity(const std::string& text) {
  FileIdentity identity;
  identity.Size = text.size();
  identity.Inode = std::hash<std::string>{}(text);
  return identity;
}

}  // namespace

std::string WorkspaceFiles::Resolve(const std::string& path) const {
  std::filesystem::path full(path);
  if (full.is_relative()) full = std::filesystem::path(base_) / full;
  std::string normal = full.lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

void WorkspaceFiles::SetBuffer(const std::string& path, std::string text) {
  buffers_[path] = std::make_shared<const std::string>(std::move(text));
}

std::unique_ptr<InputFile> WorkspaceFiles::OpenForReading(const std::string& path) {
  const std::string resolved = Resolve(path);
  if (auto known = read_.find(resolved); known != read_.end()) {
    return std::make_unique<TextInputFile>(known->second, identities_[resolved]);
  }
  std::shared_ptr<const std::string> text;
  FileIdentity identity;
  if (auto buffer = buffers_.find(resolved); buffer != buffers_.end()) {
    text = buffer->second;
    identity = TextIdentity(*text);
  } else {
    std::unique_ptr<InputFile> file = disk_.OpenForReading(resolved);
    identity = file->Identity();
    auto bytes = std::make_shared<std::string>();
    char chunk[65536];
    for (size_t count; (count = file->Read(chunk, sizeof chunk)) != 0;) bytes->append(chunk, count);
    file->Close();
    identity.Regular = true;  // read once, served again from memory
    text = std::move(bytes);
  }
  read_[resolved] = text;
  identities_[resolved] = identity;
  return std::make_unique<TextInputFile>(text, identity);
}

std::unique_ptr<OutputFile> WorkspaceFiles::Create(const std::string& /*path*/) {
  return std::make_unique<DiscardedOutputFile>();
}

bool WorkspaceFiles::SameFile(const std::string& first, const std::string& second) {
  const std::string a = Resolve(first);
  const std::string b = Resolve(second);
  if (a == b) return true;
  if (buffers_.count(a) != 0 || buffers_.count(b) != 0) return false;
  return disk_.SameFile(a, b);
}

bool WorkspaceFiles::Exists(const std::string& path) {
  const std::string resolved = Resolve(path);
  return buffers_.count(resolved) != 0 || disk_.Exists(resolved);
}

}  // namespace korvix::lsp
