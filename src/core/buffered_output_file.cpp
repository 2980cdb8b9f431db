#include "core/buffered_output_file.h"

#include <cstring>

namespace korvix {

void BufferedOutputFile::Write(std::string_view bytes) {
  if (used_ + bytes.size() > BufferSize) {
    FlushBuffer();
    if (bytes.size() >= BufferSize) {
      WriteThrough(bytes);
      return;
    }
  }
  Append(bytes);
}

void BufferedOutputFile::WriteLine(std::string_view first, std::string_view second) {
  if (used_ + first.size() + second.size() + 2 > BufferSize) {
    OutputFile::WriteLine(first, second);
    return;
  }
  Append(first);
  Append(second);
  Append("\r\n");
}

void BufferedOutputFile::FlushBuffer() {
  WriteThrough(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

void BufferedOutputFile::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

}  // namespace korvix
