#pragma once

#include <cstdint>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Acts on the words of one line: conditional assembly, directives, symbol
// definitions, labels and, in pass 2, the encoding of instructions.
void ProcessStatement(AssemblerState& state);

}  // namespace korvix
