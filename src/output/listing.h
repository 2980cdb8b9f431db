#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Four upper-case hexadecimal digits; values outside 0..65535 give "0000".
std::string FormatHexWord(int32_t value);

// Sets ListingPrefix to the address and the word placed there, in place:
// four hexadecimal digits each, a colon between, six blanks after.
void SetWordListingPrefix(AssemblerState& state, int32_t address, int32_t word);
// Sets ListingPrefix back to its fifteen blanks, in place: this runs for every line.
void ClearListingPrefix(AssemblerState& state);

// Writes one line and its CR LF to the listing.
void WriteListingLine(AssemblerState& state, std::string_view text);
// The same for a line made of two parts, without joining them first.
void WriteListingLine(AssemblerState& state, std::string_view first, std::string_view second);

// Counts an error, shows the count and lists it (after its translation).
void ReportError(AssemblerState& state, std::string_view message);
// Lists a warning (after its translation); warnings are not counted.
void ReportWarning(AssemblerState& state, std::string_view message);
// Records the native form of a translated statement for its diagnostics.
void NoteTranslation(AssemblerState& state);
// Sorts the symbol table by name and appends it to the listing.
void WriteSymbolTable(AssemblerState& state);

}  // namespace korvix
