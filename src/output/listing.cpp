#include "output/listing.h"

#include "statements/symbol_table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvix {
namespace {

// Diagnostic lines start in the column of the listed source text:
//
//   0010:0C05      LOOP MOVLW 5          address ':' word, six blanks, the line
//                  ERROR: message        fifteen blanks, then the diagnostic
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

// Writes the four digits of FormatHexWord to out.
void PutHexWord(char* out, int32_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  if (value < 0 || value > 65535) value = 0;
  out[0] = Digits[value / 4096];
  out[1] = Digits[(value / 256) % 16];
  out[2] = Digits[(value / 16) % 16];
  out[3] = Digits[value % 16];
}

}  // namespace

std::string FormatHexWord(int32_t value) {
  std::string text(4, '0');
  PutHexWord(text.data(), value);
  return text;
}

void SetWordListingPrefix(AssemblerState& state, int32_t address, int32_t word) {
  // Written over the 15 characters the string already has: this runs for
  // every instruction, and building it from pieces allocated each time.
  std::string& prefix = state.ListingPrefix;
  prefix.assign(BlankListingPrefix);
  PutHexWord(prefix.data(), address);
  prefix[4] = ':';
  PutHexWord(prefix.data() + 5, word);
}

void WriteListingLine(AssemblerState& state, std::string_view text) { WriteListingLine(state, text, {}); }

void WriteListingLine(AssemblerState& state, std::string_view first, std::string_view second) {
  state.ListFile->WriteLine(first, second);
}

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

namespace {

std::string SymbolLine(const std::string& name, int32_t value) {
  std::string decimal = DecimalText(value);
  decimal.resize(7, ' ');
  std::string line = "     ";
  line += FormatHexWord(value);
  line += "H  ";
  line += decimal;
  line += name;
  return line;
}

}  // namespace

void WriteSymbolTable(AssemblerState& state) {
  int used = 0;
  while (used < SymbolCapacity && state.SymbolNames[used + 1] != FreeSymbolSlot) ++used;
  // Names never repeat, so every correct sort gives the one order a bubble
  // sort over the slots would; this one stays fast with 2000 symbols.
  // The slot numbers are sorted, not the names: moving a std::string
  // costs more than comparing two.
  std::vector<int> order(static_cast<size_t>(used));
  for (int slot = 1; slot <= used; ++slot) order[static_cast<size_t>(slot - 1)] = slot;
  // std::string compares names on their bytes as unsigned codes, and a
  // name that begins another is the smaller: the order of the listing.
  const auto& names = state.SymbolNames;
  std::sort(order.begin(), order.end(), [&names](int a, int b) { return names[a] < names[b]; });
  std::vector<std::pair<std::string, int32_t>> sorted;
  sorted.reserve(static_cast<size_t>(used));
  for (const int slot : order) sorted.emplace_back(std::move(state.SymbolNames[slot]), state.SymbolValues[slot]);
  for (int slot = 1; slot <= used; ++slot) {
    auto& [name, value] = sorted[static_cast<size_t>(slot - 1)];
    state.SymbolNames[slot] = std::move(name);
    state.SymbolValues[slot] = value;
  }
  ForgetSymbolIndex(state);
  WriteListingLine(state, "EQUATED VALUES:");
  for (int slot = 1; slot <= used; ++slot) {
    WriteListingLine(state, SymbolLine(state.SymbolNames[slot], state.SymbolValues[slot]));
  }
}

}  // namespace korvix
