#pragma once

#include <cstdint>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

enum class SymbolSearchEnd { AtName, AtFreeSlot, TableFull };

struct SymbolSearch {
  SymbolSearchEnd End;
  int32_t Slot;  // the slot holding the name, the first free slot, or the last slot
};

// Where a walk from slot 1 upward stops for this name, upper-cased: at the
// slot holding it, at the first free slot, or at slot 2000 of a full table.
// Answers through an index kept alongside the slots, without walking them.
SymbolSearch SearchSymbolTable(AssemblerState& state, std::string_view name);

// Stores the name, upper-cased, and its value into a slot found by SearchSymbolTable.
void StoreSymbol(AssemblerState& state, int32_t slot, std::string_view name, int32_t value);

// Forgets the index; the next search builds it again from the slots.
void ForgetSymbolIndex(AssemblerState& state);

// Enters the upper-cased name with its value, or gives an existing name the
// new value; reports "symbol table full" when there is no slot for it.
// Gives the slot, or 0 for a name the full table has no slot for.
int32_t DefineSymbol(AssemblerState& state, std::string_view name, int32_t value);

// True when the name (of any case) is in the table; an empty name never is.
bool IsDefined(AssemblerState& state, std::string_view name);

// Puts the used slots in the order of their names (bytes compared as
// unsigned codes, a name that begins another first) and resets the index.
// Gives the number of used slots.
int SortSymbolsByName(AssemblerState& state);

}  // namespace korvix
