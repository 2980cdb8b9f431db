#include "core/assembler_state.h"

namespace korvix {

AssemblerState::AssemblerState() {
  SymbolNames.fill(std::string(FreeSymbolSlot));
  ConditionFlags.fill(true);
}

}  // namespace korvix
