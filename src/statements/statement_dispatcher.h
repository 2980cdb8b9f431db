#pragma once

#include <cstdint>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Acts on the words of one line: conditional assembly, directives, symbol
// definitions, labels and, in pass 2, the encoding of instructions.
void ProcessStatement(AssemblerState& state);

// True while an IFDEF/IFNDEF level is off: the statements of such a region
// are ignored, except that IFDEF, IFNDEF, ELSE and ENDIF (slots 1 and 2) still count.
bool InSkippedRegion(const AssemblerState& state);

// Enters the upper-cased name with its value, or gives an existing name the new value.
void DefineSymbol(AssemblerState& state, std::string_view name, int32_t value);

}  // namespace korvix
