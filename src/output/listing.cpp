#include "output/listing.h"

#include "statements/symbol_table.h"

#include <algorithm>
#include <array>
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
  const uint32_t word = value < 0 || value > 65535 ? 0u : static_cast<uint32_t>(value);
  out[0] = Digits[word >> 12];
  out[1] = Digits[(word >> 8) & 15];
  out[2] = Digits[(word >> 4) & 15];
  out[3] = Digits[word & 15];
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

struct SortEntry {
  uint64_t Key;
  int32_t Slot;
};

// Sorts the entries on their keys, a byte at a time from the lowest (a radix
// sort: a fixed amount of work per entry and byte, where comparisons would
// take eleven steps each for 2000 names and mispredict half their branches).
// A byte that every key has alike is skipped. Entries of equal keys keep
// their order.
void SortOnKeys(std::vector<SortEntry>& entries) {
  const size_t count = entries.size();
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const SortEntry& entry : entries) {
    for (size_t byte = 0; byte < 8; ++byte) ++counts[byte][(entry.Key >> (8 * byte)) & 0xFF];
  }
  std::vector<SortEntry> spare(count);
  for (size_t byte = 0; byte < 8; ++byte) {
    std::array<uint32_t, 256>& places = counts[byte];
    const uint64_t sample = (entries.front().Key >> (8 * byte)) & 0xFF;
    if (places[sample] == count) continue;
    uint32_t next = 0;
    for (uint32_t& place : places) next += std::exchange(place, next);
    for (const SortEntry& entry : entries) spare[places[(entry.Key >> (8 * byte)) & 0xFF]++] = entry;
    entries.swap(spare);
  }
}

}  // namespace

void WriteSymbolTable(AssemblerState& state) {
  int used = 0;
  while (used < SymbolCapacity && state.SymbolNames[used + 1] != FreeSymbolSlot) ++used;
  // Names never repeat, so every correct sort gives the one order a bubble
  // sort over the slots would; this one stays fast with 2000 symbols.
  // The slot numbers are sorted on the first eight bytes of their names,
  // then each run of names alike there on the whole names: std::string
  // compares their bytes as unsigned codes, and a name that begins another
  // is the smaller, the order of the listing.
  auto& names = state.SymbolNames;
  auto& values = state.SymbolValues;
  std::vector<SortEntry> order(static_cast<size_t>(used));
  for (int slot = 1; slot <= used; ++slot) order[static_cast<size_t>(slot - 1)] = {SortKey(names[slot]), slot};
  if (used > 1) SortOnKeys(order);
  for (auto run = order.begin(); run != order.end();) {
    const auto runEnd = std::find_if(run, order.end(), [run](const SortEntry& e) { return e.Key != run->Key; });
    if (runEnd - run > 1) {
      std::sort(run, runEnd, [&names](const SortEntry& a, const SortEntry& b) { return names[a.Slot] < names[b.Slot]; });
    }
    run = runEnd;
  }
  // Slot k + 1 takes the name and value of slot order[k].Slot: the slots are
  // moved round each cycle of that permutation, one name held aside.
  for (int start = 1; start <= used; ++start) {
    if (order[static_cast<size_t>(start - 1)].Slot == start) continue;
    std::string heldName = std::move(names[start]);
    const int32_t heldValue = values[start];
    int target = start;
    for (;;) {
      SortEntry& entry = order[static_cast<size_t>(target - 1)];
      const int source = entry.Slot;
      entry.Slot = target;  // placed
      if (source == start) {
        names[target] = std::move(heldName);
        values[target] = heldValue;
        break;
      }
      names[target] = std::move(names[source]);
      values[target] = values[source];
      target = source;
    }
  }
  ForgetSymbolIndex(state);
  WriteListingLine(state, "EQUATED VALUES:");
  char columns[SymbolValueColumns];
  for (int slot = 1; slot <= used; ++slot) {
    PutSymbolValueColumns(columns, values[slot]);
    WriteListingLine(state, std::string_view(columns, SymbolValueColumns), names[slot]);
  }
}

}  // namespace korvix
