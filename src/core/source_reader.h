#pragma once

#include <string>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Reads one source file and carries each of its lines through the assembler,
// following INCLUDE lines into the files they name.
void AssembleSource(AssemblerState& state, const std::string& path);

}  // namespace korvix
