#pragma once

#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Cuts one source line into the word slots LineWords 1..40. With a smaller
// wordLimit the scan ends after that many words, as it ends after the 40th,
// and the slots above the limit stay empty.
void SplitLine(AssemblerState& state, std::string_view line, int wordLimit = WordSlotCount);

}  // namespace korvix
