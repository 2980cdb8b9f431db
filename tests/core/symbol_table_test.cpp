#include <gtest/gtest.h>

#include "core/diagnostics.h"
#include "core/listing_lines.h"
#include "core/symbol_table.h"
#include "lexer/word_evaluation.h"
#include "output/symbol_listing.h"
#include "statements/statement_dispatcher.h"
#include "support/test_support.h"

namespace korvix {
namespace {

// The index must answer exactly as a walk over the slots would, whatever
// changed the slots.
TEST(SymbolTable, TheIndexAgreesWithTheSlots) {
  testing::Bench bench;
  AssemblerState& state = *bench.State;
  DefineSymbol(state, "alpha", 1);
  DefineSymbol(state, "BETA", 2);
  DefineSymbol(state, "Alpha", 3);  // redefinition keeps the slot
  EXPECT_EQ(state.SymbolNames[1], "ALPHA");
  EXPECT_EQ(state.SymbolValues[1], 3);
  EXPECT_EQ(state.SymbolNames[3], " ");

  // A slot filled after the last one, and a slot given another name, without
  // DefineSymbol: the stale name is not found, and the new one is from then on.
  state.SymbolNames[3] = "GAMMA";
  state.SymbolValues[3] = 7;
  state.SymbolNames[1] = "DELTA";
  EXPECT_EQ(EvaluateWord(state, "gamma"), 7);
  EXPECT_EQ(state.ErrorCount, 0);
  EXPECT_EQ(EvaluateWord(state, "alpha"), UnresolvedValue);
  EXPECT_EQ(state.ErrorCount, 1);
  EXPECT_EQ(EvaluateWord(state, "delta"), 3);
  EXPECT_EQ(state.ErrorCount, 1);

  const SymbolSearch search = SearchSymbolTable(state, "NEW");
  EXPECT_EQ(search.End, SymbolSearchEnd::AtFreeSlot);
  EXPECT_EQ(search.Slot, 4);
}

TEST(SymbolTable, SortingTheTableLeavesLookupsRight) {
  testing::Bench bench;
  AssemblerState& state = *bench.State;
  DefineSymbol(state, "ZED", 26);
  DefineSymbol(state, "ANT", 1);
  WriteSymbolTable(state);
  ASSERT_EQ(state.SymbolNames[1], "ANT");
  EXPECT_EQ(EvaluateWord(state, "zed"), 26);
  EXPECT_EQ(SearchSymbolTable(state, "ZED").Slot, 2);
}

TEST(SymbolTable, ABlankNameIsNeverFound) {
  testing::Bench bench;
  AssemblerState& state = *bench.State;
  DefineSymbol(state, " ", 5);
  EXPECT_EQ(state.SymbolNames[1], " ");
  EXPECT_EQ(SearchSymbolTable(state, " ").End, SymbolSearchEnd::AtFreeSlot);
  EXPECT_EQ(EvaluateWord(state, " "), UnresolvedValue);
}

// Long names that differ only in their middle, written in either case:
// they share their first and last bytes and their length, and each must
// still find its own slot.
TEST(SymbolTable, NamesAlikeAtBothEndsKeepTheirOwnSlots) {
  testing::Bench bench;
  AssemblerState& state = *bench.State;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t i = 0; i < letters.size(); ++i) {
    DefineSymbol(state, "COUNTER_" + letters.substr(i, 1) + "_MIDDLE_LOW", static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < letters.size(); ++i) {
    std::string lower = "counter_" + letters.substr(i, 1) + "_middle_low";
    lower[8] = static_cast<char>(lower[8] - 'A' + 'a');
    const SymbolSearch search = SearchSymbolTable(state, lower);
    EXPECT_EQ(search.End, SymbolSearchEnd::AtName) << lower;
    EXPECT_EQ(search.Slot, static_cast<int32_t>(i) + 1) << lower;
  }
  EXPECT_EQ(SearchSymbolTable(state, "COUNTER_AB_MIDDLE_LOW").End, SymbolSearchEnd::AtFreeSlot);
  EXPECT_EQ(state.ErrorCount, 0);
}

TEST(SymbolTable, AFullTableFindsItsNamesAndNoRoom) {
  testing::Bench bench;
  AssemblerState& state = *bench.State;
  for (int slot = 1; slot <= SymbolCapacity; ++slot) DefineSymbol(state, testing::NumberedName("S", slot), slot);
  EXPECT_EQ(state.ErrorCount, 0);
  EXPECT_EQ(SearchSymbolTable(state, "S2000").Slot, 2000);
  const SymbolSearch search = SearchSymbolTable(state, "S2001");
  EXPECT_EQ(search.End, SymbolSearchEnd::TableFull);
  DefineSymbol(state, "S2001", 1);
  EXPECT_EQ(state.ErrorCount, 1);
  EXPECT_EQ(state.SymbolNames[2000], "S2000");
}

}  // namespace
}  // namespace korvix
