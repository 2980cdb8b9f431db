#pragma once

#include "core/assembler_state.h"

namespace korvix {

// Writes the words placed in program memory to HexFile as Intel HEX records.
void WriteHexFile(AssemblerState& state);

}  // namespace korvix
