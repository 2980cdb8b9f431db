#include "core/diagnostics.h"

#include <string>

#include "core/listing_lines.h"

namespace korvix {
namespace {

// Diagnostic lines start in the column of the listed source text, behind
// fifteen blanks (core/listing_lines.h).
constexpr std::string_view ErrorLead = "               ERROR: ";
constexpr std::string_view WarningLead = "               WARN: ";
constexpr std::string_view TranslatedTo = "Translated to ";

void TellFrontEnd(AssemblerState& state, Severity kind, std::string_view message) {
  Diagnostic diagnostic;
  diagnostic.Kind = kind;
  diagnostic.Message = message;
  diagnostic.Translation = state.TranslationText;
  if (!state.SourceStack.empty()) {
    diagnostic.File = state.SourceStack.back().File;
    diagnostic.Line = state.SourceStack.back().Line;
    for (size_t level = 0; level + 1 < state.SourceStack.size(); ++level) {
      diagnostic.IncludedFrom.emplace_back(state.SourceStack[level].File, state.SourceStack[level].Line);
    }
  }
  state.Window->ReportDiagnostic(diagnostic);
}

void WriteDiagnostic(AssemblerState& state, std::string_view lead, std::string_view message) {
  if (!state.TranslationText.empty()) {
    std::string line(lead);
    line += TranslatedTo;
    line += state.TranslationText;
    WriteListingLine(state, line);
  }
  WriteListingLine(state, lead, message);
}

}  // namespace

void ReportError(AssemblerState& state, std::string_view message) {
  ++state.ErrorCount;
  state.Window->SetLabelText(Label::ErrorCount, DecimalText(state.ErrorCount));
  WriteDiagnostic(state, ErrorLead, message);
  TellFrontEnd(state, Severity::Error, message);
}

void ReportWarning(AssemblerState& state, std::string_view message) {
  ++state.WarningCount;
  WriteDiagnostic(state, WarningLead, message);
  TellFrontEnd(state, Severity::Warning, message);
}

void NoteTranslation(AssemblerState& state) {
  std::string& text = state.TranslationText;
  text = state.LineWords[1];
  text += ' ';
  text += state.LineWords[2];
  text += ' ';
  text += state.LineWords[3];
}

}  // namespace korvix
