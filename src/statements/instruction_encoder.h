#pragma once

#include <cstdint>

#include "core/assembler_state.h"

namespace korvix {

// Checks a native statement in LineWords against its table row, builds its
// word and places it at LocationCounter (pass 2).
void EncodeInstruction(AssemblerState& state, int32_t code);

// Places the word at LocationCounter and shows it in the listing prefix, or
// reports "address out of range" and gives false. LocationCounter stays.
bool PlaceWord(AssemblerState& state, int32_t word);

}  // namespace korvix
