#include "statements/symbol_table.h"

#include <algorithm>

namespace korvix {
namespace {

// Places in the index: a power of two, more than twice the slots, so that a
// search seldom looks at more than two places.
constexpr uint32_t IndexPlaces = 4096;
static_assert(IndexPlaces > 2 * SymbolCapacity && (IndexPlaces & (IndexPlaces - 1)) == 0);

char UpperCased(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the bytes of the name, upper-cased: a name as written in the
// source is looked up without making an upper-cased copy of it first.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(UpperCased(c))) * 16777619u;
  return hash;
}

// Puts the slot in the first free place from its hash on, unless a slot of
// the same name is there already: a walk finds the first slot of a name.
void Index(AssemblerState& state, int32_t slot) {
  const std::string& name = state.SymbolNames[slot];
  const uint32_t hash = NameHash(name);
  for (uint32_t place = hash;; ++place) {
    SymbolIndexEntry& entry = state.SymbolIndex[place & (IndexPlaces - 1)];
    if (entry.Slot == 0) {
      entry = {slot, hash};
      return;
    }
    if (entry.Hash == hash && state.SymbolNames[entry.Slot] == name) return;
  }
}

// Brings the index up to the end of the used slots. The slots are the truth:
// a slot filled without StoreSymbol is picked up here, and an index entry that
// no longer agrees with its slot makes the whole index be built again.
void CatchUp(AssemblerState& state) {
  if (state.SymbolIndex.empty()) state.SymbolIndex.resize(IndexPlaces);
  while (state.IndexedSymbolSlots < SymbolCapacity) {
    const int32_t slot = state.IndexedSymbolSlots + 1;
    if (state.SymbolNames[slot] == FreeSymbolSlot) break;
    Index(state, slot);
    state.IndexedSymbolSlots = slot;
  }
}

}  // namespace

SymbolSearch SearchSymbolTable(AssemblerState& state, std::string_view name) {
  CatchUp(state);
  // A free slot's blank ends every walk before any name could match it.
  if (name != FreeSymbolSlot) {
    const uint32_t hash = NameHash(name);
    for (uint32_t place = hash;; ++place) {
      const SymbolIndexEntry& entry = state.SymbolIndex[place & (IndexPlaces - 1)];
      if (entry.Slot == 0) break;
      if (entry.Hash != hash) continue;
      // Stored names are upper-cased.
      const std::string& stored = state.SymbolNames[entry.Slot];
      if (EqualsUpperCased(name, stored)) return {SymbolSearchEnd::AtName, entry.Slot};
      // The slot was given another name behind the index's back.
      if (NameHash(stored) != hash) {
        ForgetSymbolIndex(state);
        return SearchSymbolTable(state, name);
      }
    }
  }
  if (state.IndexedSymbolSlots == SymbolCapacity) return {SymbolSearchEnd::TableFull, SymbolCapacity};
  return {SymbolSearchEnd::AtFreeSlot, state.IndexedSymbolSlots + 1};
}

void StoreSymbol(AssemblerState& state, int32_t slot, std::string_view name, int32_t value) {
  UpperCaseInto(state.SymbolNames[slot], name);
  state.SymbolValues[slot] = value;
  CatchUp(state);
}

void ForgetSymbolIndex(AssemblerState& state) {
  // Places are filled only together with IndexedSymbolSlots.
  if (state.IndexedSymbolSlots == 0) return;
  std::fill(state.SymbolIndex.begin(), state.SymbolIndex.end(), SymbolIndexEntry{});
  state.IndexedSymbolSlots = 0;
}

}  // namespace korvix
