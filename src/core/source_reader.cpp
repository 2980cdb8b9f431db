#include "core/source_reader.h"

#include "lexer/line_splitter.h"
#include "output/listing.h"
#include "statements/statement_dispatcher.h"

namespace korvix {
namespace {

// Keeps SourceStack in step with the files being read, also when a failure
// leaves a file early.
class SourceLevel {
 public:
  SourceLevel(AssemblerState& state, const std::string& path) : state_(state) {
    state_.SourceStack.push_back(SourcePosition{path, 0});
  }
  ~SourceLevel() { state_.SourceStack.pop_back(); }
  SourceLevel(const SourceLevel&) = delete;
  SourceLevel& operator=(const SourceLevel&) = delete;

 private:
  AssemblerState& state_;
};

void ProcessLine(AssemblerState& state, std::string_view line) {
  ++state.SourceStack.back().Line;
  state.ListingPrefix = BlankListingPrefix;
  SplitLine(state, line);
  ProcessStatement(state);
  // A file that includes itself, directly or through others, stops here.
  if (!state.PendingInclude.empty() && state.SourceStack.size() >= static_cast<size_t>(MaxIncludeDepth)) {
    state.PendingInclude.clear();
    ReportError(state, "INCLUDE nested too deeply");
  }
  if (state.PassNumber == 2 || (state.ErrorCount > 0 && state.ListingOn)) {
    WriteListingLine(state, state.ListingPrefix, line);
  }
  if (state.PassNumber == 2) {
    ++state.LineCount;
    state.Window->SetLabelText(Label::LineCount, DecimalText(state.LineCount));
  }
  if (!state.PendingInclude.empty()) {
    std::string included = std::move(state.PendingInclude);
    state.PendingInclude.clear();
    AssembleSource(state, included);
  }
}

}  // namespace

void AssembleSource(AssemblerState& state, const std::string& path) {
  std::unique_ptr<InputFile> file = state.Files->OpenForReading(path);
  std::string text = file->ReadAll();
  SourceLevel level(state, path);
  ForEachSourceLine(text, [&state](std::string_view line) { ProcessLine(state, line); });
  file->Close();
}

}  // namespace korvix
