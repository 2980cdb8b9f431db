#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// A listing line is a prefix of fifteen characters and the source line:
//
//   0010:0C05      LOOP MOVLW 5          address ':' word, six blanks, the line
//                  ERROR: message        fifteen blanks, then a diagnostic
//                  COUNT EQU 8           fifteen blanks: no word placed

// Four upper-case hexadecimal digits; values outside 0..65535 give "0000".
std::string FormatHexWord(int32_t value);
// Writes the four digits of FormatHexWord to out.
void PutHexWord(char* out, int32_t value);

// Sets ListingPrefix to the address and the word placed there, in place:
// four hexadecimal digits each, a colon between, six blanks after.
void SetWordListingPrefix(AssemblerState& state, int32_t address, int32_t word);
// Sets ListingPrefix back to its fifteen blanks, in place: this runs for every line.
void ClearListingPrefix(AssemblerState& state);

// Writes one line and its CR LF to the listing.
void WriteListingLine(AssemblerState& state, std::string_view text);
// The same for a line made of two parts, without joining them first.
void WriteListingLine(AssemblerState& state, std::string_view first, std::string_view second);

}  // namespace korvix
