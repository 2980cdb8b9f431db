#include "statements/instruction_table.h"

namespace korvix {

const std::array<std::string_view, AlternativeMnemonicCount> AlternativeMnemonics = {
    "ADD", "AND", "CLC", "CLR", "CLRB", "CLZ", "DEC", "DECSZ", "INC", "INCSZ", "JMP", "MOV", "MOVSZ", "NOT",
    "OR", "RET", "RL", "RR", "SB", "SC", "SETB", "SKIP", "SNB", "SUB", "SWAP", "TEST", "XOR"};

void InitInstructionTable(AssemblerState& state) { state.InstructionCount = NativeInstructionCount; }

int32_t FindMnemonic(const AssemblerState& state, std::string_view word) {
  (void)state;
  (void)word;
  return 0;
}

}  // namespace korvix
