#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output/symbol_listing.h"
#include "support/test_support.h"

namespace korvix {
namespace {

using testing::Bench;
using testing::CrLfLines;

void Define(AssemblerState& state, int slot, const std::string& name, int32_t value) {
  state.SymbolNames[slot] = name;
  state.SymbolValues[slot] = value;
}

TEST(WriteSymbolTable, WritesOneLinePerSymbolWithAClippedDecimalField) {
  Bench bench;
  Define(*bench.State, 1, "COUNT", 10);
  Define(*bench.State, 2, "RESET", 2047);
  Define(*bench.State, 3, "START", 4096);
  Define(*bench.State, 4, "NEG", -1);
  Define(*bench.State, 5, "BIG", 12345678);
  Define(*bench.State, 6, "MIN", INT32_MIN);
  Define(*bench.State, 7, "TOP", 65535);
  WriteSymbolTable(*bench.State);
  EXPECT_EQ(bench.Listing(), CrLfLines({
                                 "EQUATED VALUES:",
                                 "     0000H  1234567BIG",
                                 "     000AH  10     COUNT",
                                 "     0000H  -214748MIN",
                                 "     0000H  -1     NEG",
                                 "     07FFH  2047   RESET",
                                 "     1000H  4096   START",
                                 "     FFFFH  65535  TOP",
                             }));
}

TEST(WriteSymbolTable, SortsOnUnsignedCharacterCodes) {
  Bench bench;
  const char* names[] = {"LOOP_A", "\xC4X", "AB", "Z", "A_B", "LOOP2", "A", "9"};
  int slot = 1;
  for (const char* name : names) Define(*bench.State, slot, name, slot), ++slot;
  WriteSymbolTable(*bench.State);
  EXPECT_EQ(bench.Listing(), CrLfLines({
                                 "EQUATED VALUES:",
                                 "     0008H  8      9",
                                 "     0007H  7      A",
                                 "     0003H  3      AB",
                                 "     0005H  5      A_B",
                                 "     0006H  6      LOOP2",
                                 "     0001H  1      LOOP_A",
                                 "     0004H  4      Z",
                                 "     0002H  2      \xC4X",
                             }));
  EXPECT_EQ(bench.State->SymbolNames[1], "9");
  EXPECT_EQ(bench.State->SymbolValues[8], 2);
  EXPECT_EQ(bench.State->SymbolNames[9], " ");
}

// Names alike in their first eight bytes or more, one the beginning of
// another, and a zero byte where a shorter name has ended.
TEST(WriteSymbolTable, SortsNamesThatBeginAlike) {
  Bench bench;
  const std::string names[] = {"COUNTER_LOW", "COUNTER_HIGH", "COUNTER_", "COUNTER_H",
                               std::string("COUNTER\0", 8), "COUNTER", "COUNTER_HIGH2"};
  int slot = 1;
  for (const std::string& name : names) Define(*bench.State, slot, name, slot), ++slot;
  WriteSymbolTable(*bench.State);
  EXPECT_EQ(bench.Listing(), CrLfLines({
                                 "EQUATED VALUES:",
                                 "     0006H  6      COUNTER",
                                 std::string("     0005H  5      COUNTER\0", 27),
                                 "     0003H  3      COUNTER_",
                                 "     0004H  4      COUNTER_H",
                                 "     0002H  2      COUNTER_HIGH",
                                 "     0007H  7      COUNTER_HIGH2",
                                 "     0001H  1      COUNTER_LOW",
                             }));
}

// A full table of names drawn from a few bytes, high and zero bytes among
// them, of 1 to 12 bytes: many share their first eight bytes or a byte at
// every place of the key, others differ only after it. The table must come
// out in the order of a plain string sort, each value still beside its name.
TEST(WriteSymbolTable, AFullTableComesOutInTheOrderOfAPlainSort) {
  Bench bench;
  const std::string bytes("AB_0\x80\xFF\0", 7);
  std::set<std::string> taken;
  std::map<std::string, int32_t> valueOf;
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int slot = 1; slot <= SymbolCapacity; ++slot) {
    std::string name;
    do {
      name.assign(1 + next(12), 'A');
      for (char& c : name) c = bytes[next(static_cast<uint32_t>(bytes.size()))];
    } while (!taken.insert(name).second);
    Define(*bench.State, slot, name, slot);
    valueOf[name] = slot;
  }
  WriteSymbolTable(*bench.State);
  std::vector<std::string> expected{"EQUATED VALUES:"};
  for (const auto& [name, value] : valueOf) {  // std::map: the plain sort
    char columns[32];
    std::snprintf(columns, sizeof columns, "     %04XH  %-7d", static_cast<unsigned>(value), value);
    expected.push_back(columns + name);
  }
  EXPECT_EQ(bench.Listing(), CrLfLines(expected));
  int slot = 1;
  for (const auto& [name, value] : valueOf) {
    ASSERT_EQ(bench.State->SymbolNames[slot], name) << slot;
    ASSERT_EQ(bench.State->SymbolValues[slot], value) << slot;
    ++slot;
  }
}

TEST(WriteSymbolTable, WithoutSymbolsWritesTheHeaderAlone) {
  Bench bench;
  WriteSymbolTable(*bench.State);
  EXPECT_EQ(bench.Listing(), "EQUATED VALUES:\r\n");
}

TEST(WriteSymbolTable, AFullTableIsWrittenWholeAndNothingBeyondIt) {
  Bench bench;
  // Names S0001..S2000 entered in reverse order.
  for (int slot = 1; slot <= SymbolCapacity; ++slot) {
    char name[8];
    std::snprintf(name, sizeof name, "S%04d", SymbolCapacity + 1 - slot);
    Define(*bench.State, slot, name, SymbolCapacity + 1 - slot);
  }
  WriteSymbolTable(*bench.State);
  const std::string& listing = bench.Listing();
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), SymbolCapacity + 1);
  EXPECT_EQ(listing.substr(0, 43), "EQUATED VALUES:\r\n     0001H  1      S0001\r\n");
  EXPECT_EQ(listing.substr(listing.size() - 26), "     07D0H  2000   S2000\r\n");
}

}  // namespace
}  // namespace korvix
