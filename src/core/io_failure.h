#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/window_operations.h"

namespace korvix {

// An input or output failure: the only kind of failure that ends a run.
// The text names the file and the reason.
class IoFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An INCLUDE file that could not be opened or read. It ends the run like any
// other failure, but the listing is kept: it shows where the run stopped.
class IncludeReadFailure : public IoFailure {
 public:
  // includeLine: the INCLUDE line that asked for the file, and the files
  // open there (outermost first, the file holding the line last).
  IncludeReadFailure(const std::string& text, std::vector<SourcePosition> includeLine)
      : IoFailure(text), IncludeLine(std::move(includeLine)) {}
  std::vector<SourcePosition> IncludeLine;
};

// «cannot open "defs.inc": No such file or directory»
IoFailure MakeIoFailure(std::string_view action, std::string_view path, std::string_view reason);
// The same, with the reason taken from errno.
IoFailure MakeIoFailureFromErrno(std::string_view action, std::string_view path, int errorNumber);

}  // namespace korvix
