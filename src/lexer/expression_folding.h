#pragma once

#include "core/assembler_state.h"

namespace korvix {

// Compacts LineWords and folds operator words with their two operands into
// one decimal word, left to right, innermost parentheses first.
void FoldExpressions(AssemblerState& state);

}  // namespace korvix
