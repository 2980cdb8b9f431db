#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// One native instruction as the table holds it.
struct InstructionRow {
  std::string_view Mnemonic;
  int32_t BaseCode;
  int32_t MinOperands;
  int32_t MaxOperands;
  int32_t Operand1Limit;
  int32_t Operand2Limit;
  int32_t Operand2Default;
  int32_t OperandSpan;
};

// The native rows in table order (row 1 first), for queries without a state.
std::span<const InstructionRow, NativeInstructionCount> NativeInstructionRows();

// Stores the native instruction table into the state, once per program run.
void InitInstructionTable(AssemblerState& state);

// The table row (1..44) of a native mnemonic, AlternativeMnemonicCode for an
// alternative mnemonic, 0 for any other word.
int32_t FindMnemonic(const AssemblerState& state, std::string_view word);

inline constexpr int AlternativeMnemonicCount = 27;
extern const std::array<std::string_view, AlternativeMnemonicCount> AlternativeMnemonics;

}  // namespace korvix
