#pragma once

#include "core/assembler_state.h"

namespace korvix {

// Sorts the symbol table by name and appends it to the listing.
void WriteSymbolTable(AssemblerState& state);

}  // namespace korvix
