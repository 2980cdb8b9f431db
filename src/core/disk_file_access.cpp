#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_access.h"
#include "core/io_failure.h"

namespace korvix {
namespace {

constexpr size_t OutputBufferSize = 1 << 16;

// A regular file is read as far as it reached when it was opened, as if it
// had been read whole at that moment. Block by block, a file that grows while
// it is read would otherwise never end, and the listing does grow: a source
// that INCLUDEs its own listing would read each line it writes and write
// another for it. Files of no size (a pipe, most of /proc) are read to their end.
class DiskInputFile : public InputFile {
 public:
  DiskInputFile(std::string path, int descriptor, size_t sizeAtOpen)
      : path_(std::move(path)), descriptor_(descriptor), remaining_(sizeAtOpen) {}
  ~DiskInputFile() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  size_t Read(char* buffer, size_t capacity) override {
    if (remaining_ == 0) return 0;
    capacity = std::min(capacity, remaining_);
    for (;;) {
      const ssize_t got = ::read(descriptor_, buffer, capacity);
      if (got >= 0) {
        if (remaining_ != Unlimited) remaining_ -= static_cast<size_t>(got);
        return static_cast<size_t>(got);
      }
      if (errno != EINTR) throw MakeIoFailureFromErrno("cannot read", path_, errno);
    }
  }

  static constexpr size_t Unlimited = static_cast<size_t>(-1);

  void Close() override {
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) throw MakeIoFailureFromErrno("cannot close", path_, errno);
  }

 private:
  std::string path_;
  int descriptor_;
  size_t remaining_;  // bytes left to read, or Unlimited
};

// Writes are collected in a buffer and handed to the system in large blocks.
// The buffer has its full size from the start and a count of the bytes in
// use, so that appending is a plain copy without a capacity check. Its bytes
// are not cleared first: a small file touches only the memory it fills.
//
// A file that already exists is written over from its start and cut to the
// new length when it is closed, rather than emptied when it is opened. The
// result is the same file, and the file system is spared the work that
// emptying a large file costs: freeing its cached pages, waiting for those
// still being written out, and (on ext4) flushing the new content at close
// because a file emptied and written again looks like a replaced document.
class DiskOutputFile : public OutputFile {
 public:
  // earlierSize: the length of the content the file had when it was opened.
  DiskOutputFile(std::string path, int descriptor, size_t earlierSize)
      : path_(std::move(path)), descriptor_(descriptor), earlierSize_(earlierSize), buffer_(new char[OutputBufferSize]) {}
  ~DiskOutputFile() override {
    if (descriptor_ < 0) return;
    // Released without Close after a failure: what was written stays, and
    // nothing of the old content after it.
    CutToWritten();
    ::close(descriptor_);
  }

  void Write(std::string_view bytes) override {
    if (used_ + bytes.size() > OutputBufferSize) {
      Flush();
      if (bytes.size() >= OutputBufferSize) {
        WriteThrough(bytes);
        return;
      }
    }
    Append(bytes);
  }

  // One size check and no virtual call per part: this runs for every
  // listing line.
  void WriteLine(std::string_view first, std::string_view second) override {
    if (used_ + first.size() + second.size() + 2 > OutputBufferSize) {
      OutputFile::WriteLine(first, second);
      return;
    }
    Append(first);
    Append(second);
    Append("\r\n");
  }

  void Flush() override {
    WriteThrough(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

  void Close() override {
    Flush();
    if (!CutToWritten()) throw MakeIoFailureFromErrno("cannot write", path_, errno);
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) throw MakeIoFailureFromErrno("cannot close", path_, errno);
  }

 private:
  // A file written as long as it was, or longer, has nothing left to cut.
  bool CutToWritten() {
    if (written_ >= earlierSize_) return true;
    earlierSize_ = 0;
    return ::ftruncate(descriptor_, static_cast<off_t>(written_)) == 0;
  }

  void WriteThrough(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t done = ::write(descriptor_, bytes.data(), bytes.size());
      if (done < 0) {
        if (errno == EINTR) continue;
        throw MakeIoFailureFromErrno("cannot write", path_, errno);
      }
      bytes.remove_prefix(static_cast<size_t>(done));
      written_ += static_cast<size_t>(done);
    }
  }

  // The caller has made sure that the bytes fit.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  std::string path_;
  int descriptor_;
  size_t earlierSize_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  size_t written_ = 0;  // bytes handed to the system so far
};

}  // namespace

std::unique_ptr<InputFile> DiskFileAccess::OpenForReading(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw MakeIoFailureFromErrno("cannot open", path, errno);
  struct stat info {};
  const bool known = ::fstat(descriptor, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    throw MakeIoFailure("cannot open", path, "Is a directory");
  }
  const bool sized = known && S_ISREG(info.st_mode) && info.st_size > 0;
  const size_t size = sized ? static_cast<size_t>(info.st_size) : DiskInputFile::Unlimited;
  return std::make_unique<DiskInputFile>(path, descriptor, size);
}

std::unique_ptr<OutputFile> DiskFileAccess::Create(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) throw MakeIoFailureFromErrno("cannot create", path, errno);
  // Only a regular file with content has an old tail to cut; a device or a
  // pipe is written as it is, as an emptying open would leave it.
  struct stat info {};
  const bool regular = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  const size_t earlierSize = regular && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  return std::make_unique<DiskOutputFile>(path, descriptor, earlierSize);
}

void DiskFileAccess::Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throw MakeIoFailureFromErrno("cannot replace", to, errno);
}

void DiskFileAccess::Remove(const std::string& path) noexcept { ::unlink(path.c_str()); }

bool DiskFileAccess::SameFile(const std::string& first, const std::string& second) {
  if (first == second) return true;
  struct stat a {};
  struct stat b {};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace korvix
