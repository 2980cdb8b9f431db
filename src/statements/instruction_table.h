#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Stores the native instruction table into the state, once per program run.
void InitInstructionTable(AssemblerState& state);

// The table row (1..44) of a native mnemonic, AlternativeMnemonicCode for an
// alternative mnemonic, 0 for any other word.
int32_t FindMnemonic(const AssemblerState& state, std::string_view word);

inline constexpr int AlternativeMnemonicCount = 27;
extern const std::array<std::string_view, AlternativeMnemonicCount> AlternativeMnemonics;

}  // namespace korvix
