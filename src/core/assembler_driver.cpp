#include "core/assembler_driver.h"

#include "core/io_failure.h"
#include "core/source_reader.h"
#include "lexer/word_evaluation.h"
#include "output/hex_writer.h"
#include "output/listing.h"
#include "statements/statement_dispatcher.h"
#include "statements/symbol_table.h"

namespace korvix {

std::string OutputBaseName(std::string_view sourcePath) {
  // Only the last five characters are searched, never the first one, and a
  // "." counts only in the file's own name, not in a folder name before it.
  const auto length = static_cast<int64_t>(sourcePath.size());
  const int64_t lowest = std::max<int64_t>(length - 5, 1);
  for (int64_t position = length; position > lowest; --position) {
    char c = sourcePath[static_cast<size_t>(position - 1)];
    if (c == '/' || c == '\\') break;
    if (c == '.') return std::string(sourcePath.substr(0, static_cast<size_t>(position - 1)));
  }
  return std::string(sourcePath);
}

void ResetAssembler(AssemblerState& state) {
  state.ProgramMemory.fill(0);
  state.MemoryUsed.fill(false);
  for (int slot = 1; slot <= SymbolCapacity; ++slot) {
    state.SymbolNames[slot].assign(1, ' ');
    state.SymbolValues[slot] = 0;
  }
  ForgetSymbolIndex(state);
  for (int level = ConditionLevelCount; level >= 1; --level) state.ConditionFlags[level] = true;
  state.ConditionDepth = 0;
  state.LocationCounter = 0;
  state.LineCount = 0;
  state.ErrorCount = 0;
  state.Window->SetLabelText(Label::LineCount, "0");
  state.Window->SetLabelText(Label::ErrorCount, "0");
  state.SymbolCursor = 1;
  state.PendingInclude.clear();
  state.SourceStack.clear();
  state.WarningCount = 0;
}

namespace {

void RefuseToOverwriteSource(AssemblerState& state, const std::string& source, const std::string& output) {
  if (state.Files->SameFile(source, output)) {
    throw MakeIoFailure("cannot assemble", source, "its listing or HEX file would have the same name");
  }
}

void DefinePredefinedSymbols(AssemblerState& state) {
  for (const PredefinedSymbol& symbol : state.PredefinedSymbols) {
    DefineSymbol(state, symbol.Name, EvaluateWord(state, symbol.ValueWord));
  }
}

std::string TemporaryHexName(const std::string& hexName) { return hexName + ".tmp"; }

// The HEX file is written under a temporary name beside it; AssembleFile moves
// it over the old one once the whole run, the closing of the listing included,
// has succeeded, so a failed run never leaves a damaged or an unwanted file.
void WriteTemporaryHexFile(AssemblerState& state) {
  state.HexFile = state.Files->Create(TemporaryHexName(state.HexFileName));
  state.Window->SetLabelText(Label::Status, "writing hex");
  WriteHexFile(state);
  state.HexFile->Close();
  state.HexFile.reset();
}

// Gives true when the run wrote the temporary HEX file.
bool RunPasses(AssemblerState& state, const std::string& source, const std::string& baseName) {
  state.ListingOn = true;
  state.Window->SetLabelText(Label::FileName, source);
  WriteListingLine(state, "Pass 1: compute label locations");
  state.PassNumber = 1;
  state.Window->SetLabelText(Label::Status, "pass 1");
  DefinePredefinedSymbols(state);
  AssembleSource(state, source);
  if (state.ErrorCount == 0) {
    WriteListingLine(state, "Pass 2: assemble opcodes");
    state.Window->SetLabelText(Label::Status, "pass 2");
    state.PassNumber = 2;
    state.LocationCounter = 0;
    AssembleSource(state, source);
  }
  if (state.ErrorCount != 0) {
    state.Window->SetLabelText(Label::Status, "errors found");
    return false;
  }
  WriteSymbolTable(state);
  state.HexFileName = baseName + ".hex";
  state.Window->SetLabelText(Label::HexFile, state.HexFileName);
  WriteTemporaryHexFile(state);
  state.Window->SetLabelText(Label::Status, "completed");
  return true;
}

}  // namespace

void AssembleFile(AssemblerState& state) {
  ResetAssembler(state);
  state.Window->SetLabelText(Label::HexFile, "");
  const std::string source = state.Window->DialogFileName();
  const std::string baseName = OutputBaseName(source);
  state.ListFileName = baseName + ".lst";
  state.Window->SetLabelText(Label::ListFile, state.ListFileName);
  RefuseToOverwriteSource(state, source, state.ListFileName);
  RefuseToOverwriteSource(state, source, baseName + ".hex");
  state.ListFile = state.Files->Create(state.ListFileName);
  const std::string temporaryHex = TemporaryHexName(baseName + ".hex");
  try {
    const bool hexWritten = RunPasses(state, source, baseName);
    // Out of the state first: a listing whose closing failed is not closed twice.
    std::unique_ptr<OutputFile> listing = std::move(state.ListFile);
    listing->Close();
    if (hexWritten) state.Files->Rename(temporaryHex, state.HexFileName);
  } catch (...) {
    // Keep what the listing holds so far; the failure itself is what the user hears of.
    if (state.ListFile) {
      try {
        state.ListFile->Close();
      } catch (const IoFailure&) {
      }
      state.ListFile.reset();
    }
    // The temporary name belongs to the run: whatever stands there goes.
    state.HexFile.reset();
    state.Files->Remove(temporaryHex);
    state.SourceStack.clear();
    state.PendingInclude.clear();
    throw;
  }
}

}  // namespace korvix
