#pragma once

#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Cuts one source line into the word slots LineWords 1..40.
void SplitLine(AssemblerState& state, std::string_view line);

}  // namespace korvix
