#pragma once

#include <cstdint>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// The value of one word: a number, a character literal or a symbol.
// Reports what it cannot read and always gives a value.
int32_t EvaluateWord(AssemblerState& state, std::string_view word);

}  // namespace korvix
