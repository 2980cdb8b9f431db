#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/file_access.h"

namespace korvix {

// Cuts a source file into lines by the line-end rules of the language: CR,
// CR LF and a lone LF each end a line, and character 26 ends the text.
//
// The file is read block by block into one buffer, and each line is a view
// into it, valid until the next call. A buffer of a few dozen kilobytes stays
// in the processor's cache while its lines are worked on, and a large file
// costs neither its size in memory nor a page fault for every 4 KB of it.
class SourceLineReader {
 public:
  static constexpr size_t DefaultBlockSize = size_t{1} << 16;

  // The buffer's memory is reused: it is kept from one file to the next.
  // A line longer than a block makes it grow to hold that line.
  SourceLineReader(InputFile& file, std::string& buffer, size_t blockSize = DefaultBlockSize);

  // Gives the next line without its line end; false once the text has ended.
  bool Next(std::string_view& line);

 private:
  void ReadBlock();

  InputFile& file_;
  std::string& buffer_;
  size_t blockSize_;
  size_t start_ = 0;    // where the next line begins
  size_t scanned_ = 0;  // no line end lies in start_..scanned_-1
  size_t filled_ = 0;   // bytes of the file in the buffer
  bool ended_ = false;  // the file has nothing more to give
};

}  // namespace korvix
