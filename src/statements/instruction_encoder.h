#pragma once

#include <cstdint>

#include "core/assembler_state.h"

namespace korvix {

// Checks a native statement in LineWords against its table row, builds its
// word and places it at LocationCounter (pass 2).
void EncodeInstruction(AssemblerState& state, int32_t code);

}  // namespace korvix
