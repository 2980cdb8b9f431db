#include "output/listing.h"

#include "statements/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <charconv>
#include <cstdint>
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
  ClearListingPrefix(state);
  std::string& prefix = state.ListingPrefix;
  PutHexWord(prefix.data(), address);
  prefix[4] = ':';
  PutHexWord(prefix.data() + 5, word);
}

void ClearListingPrefix(AssemblerState& state) {
  std::string& prefix = state.ListingPrefix;
  if (prefix.size() == ListingPrefixWidth) {
    std::memcpy(prefix.data(), BlankListingPrefix, ListingPrefixWidth);
  } else {
    prefix.assign(BlankListingPrefix);
  }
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

// A line of the table is its value columns, then the name:
//
//        000AH  10     COUNT      five blanks, the value in hex and "H", two
//                                 blanks, the decimal value filled or cut to
//                                 seven columns, the name
constexpr size_t SymbolValueColumns = 19;

// Writes the value columns of a line into out.
void PutSymbolValueColumns(char (&out)[SymbolValueColumns], int32_t value) {
  std::memcpy(out, "     0000H         ", SymbolValueColumns);
  PutHexWord(out + 5, value);
  char decimal[16];
  const size_t decimalLength = static_cast<size_t>(std::to_chars(decimal, decimal + sizeof decimal, value).ptr - decimal);
  std::memcpy(out + 12, decimal, std::min<size_t>(decimalLength, 7));
}

// The first eight bytes of a name as a number that orders as the bytes do,
// zeros after a shorter name: most names differ there, and two numbers
// compare faster than two strings.
uint64_t SortKey(const std::string& name) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

void WriteSymbolTable(AssemblerState& state) {
  int used = 0;
  while (used < SymbolCapacity && state.SymbolNames[used + 1] != FreeSymbolSlot) ++used;
  // Names never repeat, so every correct sort gives the one order a bubble
  // sort over the slots would; this one stays fast with 2000 symbols.
  // The slot numbers are sorted, not the names: moving a std::string
  // costs more than comparing two. Names that begin alike are compared
  // whole; std::string compares their bytes as unsigned codes, and a name
  // that begins another is the smaller: the order of the listing.
  struct Entry {
    uint64_t Key;
    int Slot;
  };
  const auto& names = state.SymbolNames;
  std::vector<Entry> order(static_cast<size_t>(used));
  for (int slot = 1; slot <= used; ++slot) order[static_cast<size_t>(slot - 1)] = {SortKey(names[slot]), slot};
  std::sort(order.begin(), order.end(), [&names](const Entry& a, const Entry& b) {
    return a.Key != b.Key ? a.Key < b.Key : names[a.Slot] < names[b.Slot];
  });
  std::vector<std::pair<std::string, int32_t>> sorted;
  sorted.reserve(static_cast<size_t>(used));
  for (const Entry& entry : order) sorted.emplace_back(std::move(state.SymbolNames[entry.Slot]), state.SymbolValues[entry.Slot]);
  for (int slot = 1; slot <= used; ++slot) {
    auto& [name, value] = sorted[static_cast<size_t>(slot - 1)];
    state.SymbolNames[slot] = std::move(name);
    state.SymbolValues[slot] = value;
  }
  ForgetSymbolIndex(state);
  WriteListingLine(state, "EQUATED VALUES:");
  char columns[SymbolValueColumns];
  for (int slot = 1; slot <= used; ++slot) {
    PutSymbolValueColumns(columns, state.SymbolValues[slot]);
    WriteListingLine(state, std::string_view(columns, SymbolValueColumns), state.SymbolNames[slot]);
  }
}

}  // namespace korvix
