#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/warning_groups.h"

namespace korvix {

// The labels of the window that a run writes to.
enum class Label { FileName, ListFile, HexFile, LineCount, ErrorCount, Status };
inline constexpr size_t LabelCount = 6;

enum class Severity { Error, Warning };

// One source file being read: its name as handed to the file system and the
// number of the line being processed (from 1).
struct SourcePosition {
  std::string File;
  int32_t Line = 0;
};

// One diagnostic as the listing shows it, with where it stands in the source.
struct Diagnostic {
  Severity Kind = Severity::Error;
  std::string File;          // the file name as handed to the file system
  int Line = 0;              // line in that file, from 1; 0 outside any file
  std::string Message;
  std::string Translation;   // native form of a translated statement, else empty
  // The INCLUDE lines that lead to File, outermost first: file and line of each.
  std::vector<std::pair<std::string, int>> IncludedFrom;
  std::optional<WarningGroup> Group;  // every warning has one, no error has
  int Column = 0;                     // of the word concerned, from 1; 0 for none
  std::vector<std::string> Notes;     // what explains the message, most likely cause first
  int ListingLine = 0;                // the line of the listing that holds the message, from 1
  int WordAddress = -1;               // pass 2: the address of the word the line places
};

// Places a diagnostic at the last of the open files (outermost first, as
// SourceStack holds them), with the INCLUDE lines that lead to it; an empty
// list leaves it outside any file.
inline void PlaceDiagnostic(Diagnostic& diagnostic, const std::vector<SourcePosition>& where) {
  if (where.empty()) return;
  diagnostic.File = where.back().File;
  diagnostic.Line = where.back().Line;
  diagnostic.IncludedFrom.clear();
  // One allocation, not one for each doubling: an INCLUDE chain may be
  // dozens of files deep, and every diagnostic inside it carries the chain.
  diagnostic.IncludedFrom.reserve(where.size() - 1);
  for (size_t level = 0; level + 1 < where.size(); ++level) {
    diagnostic.IncludedFrom.emplace_back(where[level].File, where[level].Line);
  }
}

// What the core needs from a front end: the window or the command line.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;
  // The full path of the file last confirmed in the open-file dialog.
  virtual std::string DialogFileName() = 0;
  virtual void SetLabelText(Label label, std::string_view text) = 0;
  // Shows the number of lines read so far in pass 2. It is called for every
  // line, so a front end without a window may just keep the number.
  virtual void SetLineCount(int32_t count) {
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, count);
    SetLabelText(Label::LineCount, std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
  }
  // Hears about every error and warning, in the order they are reported.
  virtual void ReportDiagnostic(const Diagnostic& diagnostic) { (void)diagnostic; }
};

}  // namespace korvix
