#include "output/symbol_listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/listing_lines.h"
#include "core/symbol_table.h"

namespace korvix {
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

}  // namespace

void WriteSymbolTable(AssemblerState& state) {
  const int used = SortSymbolsByName(state);
  WriteListingLine(state, "EQUATED VALUES:");
  char columns[SymbolValueColumns];
  for (int slot = 1; slot <= used; ++slot) {
    PutSymbolValueColumns(columns, state.SymbolValues[slot]);
    WriteListingLine(state, std::string_view(columns, SymbolValueColumns), state.SymbolNames[slot]);
  }
}

}  // namespace korvix
