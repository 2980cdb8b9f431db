#pragma once

#include <cstdint>

#include "core/assembler_state.h"

namespace korvix {

// Rewrites a statement written with an alternative mnemonic into its native
// form. Gives the native mnemonic's code, 0 after a rejection it reported,
// or AlternativeMnemonicCode when the name is none of the alternatives.
int32_t TranslateMnemonic(AssemblerState& state);

}  // namespace korvix
