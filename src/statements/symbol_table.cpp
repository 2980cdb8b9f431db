#include "statements/symbol_table.h"

namespace korvix {
namespace {

// Brings the index up to the end of the used slots. The slots are the truth:
// a slot filled without StoreSymbol is picked up here, and an index entry that
// no longer agrees with its slot makes the whole index be built again.
void CatchUp(AssemblerState& state) {
  auto& index = state.SymbolIndex;
  while (state.IndexedSymbolSlots < SymbolCapacity) {
    const int32_t slot = state.IndexedSymbolSlots + 1;
    const std::string& name = state.SymbolNames[slot];
    if (name == FreeSymbolSlot) break;
    index.emplace(name, slot);  // a walk finds the first slot of a name
    state.IndexedSymbolSlots = slot;
  }
}

}  // namespace

SymbolSearch SearchSymbolTable(AssemblerState& state, std::string_view upperName) {
  CatchUp(state);
  // A free slot's blank ends every walk before any name could match it.
  if (upperName != FreeSymbolSlot) {
    state.SymbolKey.assign(upperName);
    auto found = state.SymbolIndex.find(state.SymbolKey);
    if (found != state.SymbolIndex.end()) {
      if (state.SymbolNames[found->second] == upperName) return {SymbolSearchEnd::AtName, found->second};
      ForgetSymbolIndex(state);
      return SearchSymbolTable(state, upperName);
    }
  }
  if (state.IndexedSymbolSlots == SymbolCapacity) return {SymbolSearchEnd::TableFull, SymbolCapacity};
  return {SymbolSearchEnd::AtFreeSlot, state.IndexedSymbolSlots + 1};
}

void StoreSymbol(AssemblerState& state, int32_t slot, std::string_view upperName, int32_t value) {
  state.SymbolNames[slot].assign(upperName);
  state.SymbolValues[slot] = value;
  CatchUp(state);
}

void ForgetSymbolIndex(AssemblerState& state) {
  state.SymbolIndex.clear();
  state.IndexedSymbolSlots = 0;
}

}  // namespace korvix
