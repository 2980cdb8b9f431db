#include "core/diagnostics.h"

#include <optional>
#include <string>

#include "core/listing_lines.h"

namespace korvix {
namespace {

// Diagnostic lines start in the column of the listed source text, behind
// fifteen blanks (core/listing_lines.h).
constexpr std::string_view ErrorLead = "               ERROR: ";
constexpr std::string_view WarningLead = "               WARN: ";
constexpr std::string_view TranslatedTo = "Translated to ";

void TellFrontEnd(AssemblerState& state, Severity kind, std::string_view message, std::optional<WarningGroup> group,
                  const std::vector<SourcePosition>& where) {
  Diagnostic diagnostic;
  diagnostic.Kind = kind;
  diagnostic.Message = message;
  diagnostic.Translation = state.TranslationText;
  diagnostic.Group = group;
  if (!where.empty()) {
    diagnostic.File = where.back().File;
    diagnostic.Line = where.back().Line;
    for (size_t level = 0; level + 1 < where.size(); ++level) {
      diagnostic.IncludedFrom.emplace_back(where[level].File, where[level].Line);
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
  ReportErrorAt(state, message, state.SourceStack);
}

void ReportErrorAt(AssemblerState& state, std::string_view message, const std::vector<SourcePosition>& where) {
  ++state.ErrorCount;
  state.Window->SetLabelText(Label::ErrorCount, DecimalText(state.ErrorCount));
  WriteDiagnostic(state, ErrorLead, message);
  TellFrontEnd(state, Severity::Error, message, std::nullopt, where);
}

void ReportWarning(AssemblerState& state, std::string_view message, WarningGroup group) {
  ++state.WarningCount;
  WriteDiagnostic(state, WarningLead, message);
  TellFrontEnd(state, Severity::Warning, message, group, state.SourceStack);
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
