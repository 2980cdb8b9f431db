// GOTO and CALL with --page-jumps: an address in any of the eight pages,
// the word holding the address within its page, and checks of the PAGE
// before the jump. Every word and message is worked out by hand: GOTO is
// 101k kkkk kkkk (A00 + address within the page), CALL 1001 kkkk kkkk
// (900 + address, lower half only), PAGE 0000 0001 0kkk (010 + page).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "statements/instruction_encoder.h"
#include "statements/instruction_table.h"
#include "support/test_support.h"

namespace korvix {
namespace {

using testing::Bench;
using testing::CrLfLines;

std::string Warning(const std::string& message) { return "               WARN: " + message; }
std::string Error(const std::string& message) { return "               ERROR: " + message; }

struct JumpCase {
  bool pageJumps;
  std::optional<int32_t> pageBefore;  // a PAGE with this operand placed right before
  int32_t address;
  std::vector<std::string> words;
  std::vector<std::string> diagnostics;
  std::optional<int32_t> word;
};

TEST(PageJumps, GotoAndCallTakeAnyPageWithChecks) {
  const JumpCase cases[] = {
      // Boundary words of pages 0 and 1, and the last address of page 7.
      {true, {}, 0x000, {"GOTO", "511"}, {}, 0xBFF},
      {true, {}, 0x000, {"GOTO", "512"}, {Warning("jump to another page without PAGE:0200")}, 0xA00},
      {true, 1, 0x00A, {"GOTO", "512"}, {}, 0xA00},
      {true, 2, 0x00A, {"GOTO", "767"}, {Warning("PAGE selects another page than the jump target:02FF")}, 0xAFF},
      {true, {}, 0x200, {"GOTO", "767"}, {}, 0xAFF},
      {true, {}, 0x2FF, {"GOTO", "16"}, {Warning("jump to another page without PAGE:0010")}, 0xA10},
      {true, 3, 0x00A, {"GOTO", "2047"}, {}, 0xBFF},
      {true, {}, 0x600, {"GOTO", "4095"}, {Warning("jump to another page without PAGE:0FFF")}, 0xBFF},
      {true, {}, 0x000, {"GOTO", "4096"}, {Error("parm 1 exceeds maximum value")}, {}},
      // CALL reaches the lower half of a page only.
      {true, {}, 0x200, {"CALL", "767"}, {}, 0x9FF},
      {true, {}, 0x200, {"CALL", "768"}, {Error("CALL target in the upper half of its page")}, {}},
      {true, {}, 0x000, {"CALL", "256"}, {Error("CALL target in the upper half of its page")}, {}},
      {true, 1024, 0x00A, {"CALL", "1024"}, {}, 0x900},  // PAGE 400h selects page 2
      {true, 3, 0x00A, {"CALL", "1024"}, {Warning("PAGE selects another page than the jump target:0400")}, 0x900},
      {true, {}, 0x000, {"CALL", "4096"}, {Error("parm 1 exceeds maximum value")}, {}},
      // Other instructions keep their rules.
      {true, {}, 0x000, {"MOVLW", "256"}, {Error("parm 1 exceeds maximum value")}, {}},
      // Without the option the operand is the full address, as always.
      {false, {}, 0x000, {"GOTO", "511"}, {}, 0xBFF},
      {false, {}, 0x000, {"GOTO", "512"}, {Error("parm 1 exceeds maximum value")}, {}},
      {false, {}, 0x000, {"CALL", "256"}, {Error("parm 1 exceeds maximum value")}, {}},
  };
  for (const JumpCase& c : cases) {
    std::string statement = c.pageJumps ? "--page-jumps " : "";
    for (const std::string& w : c.words) statement += w + " ";
    if (c.pageBefore) statement += "after PAGE " + std::to_string(*c.pageBefore);
    SCOPED_TRACE(statement);
    Bench bench;
    AssemblerState& state = *bench.State;
    state.Settings.PageJumps = c.pageJumps;
    state.PassNumber = 2;
    if (c.pageBefore) {
      state.LocationCounter = c.address - 1;
      bench.SetWords({"PAGE", std::to_string(*c.pageBefore)});
      EncodeInstruction(state, FindMnemonic(state, "PAGE"));
      ASSERT_EQ(bench.Listing(), "");
    }
    state.LocationCounter = c.address;
    bench.SetWords(c.words);
    EncodeInstruction(state, FindMnemonic(state, c.words[0]));
    EXPECT_EQ(bench.Listing(), CrLfLines(c.diagnostics));
    if (c.word) {
      EXPECT_TRUE(state.MemoryUsed[c.address]);
      EXPECT_EQ(state.ProgramMemory[c.address], *c.word);
      EXPECT_EQ(state.LocationCounter, c.address + 1);
    } else {
      EXPECT_FALSE(state.MemoryUsed[c.address]);
      EXPECT_EQ(state.LocationCounter, c.address);
    }
  }
}

// A whole program: a call forward into page 1 and a jump back, a forward
// jump inside page 1 (which without the option cannot be written at all),
// JMP as GOTO. DELAY is 0200: PAGE DELAY selects page 1 (512 / 512).
TEST(PageJumps, AProgramOverTwoPages) {
  const std::string source = CrLfLines({"        ORG 0", "START   PAGE DELAY", "        CALL DELAY", "        JMP START",
                                        "        ORG 200h", "DELAY   RETP", "        GOTO START", "        GOTO LATER",
                                        "LATER   NOP"});
  RunSettings settings;
  settings.PageJumps = true;
  const testing::RunResult paged = testing::AssembleInMemory(source, {}, settings);
  EXPECT_EQ(paged.Listing, CrLfLines({
                               "Pass 1: compute label locations",
                               "Pass 2: assemble opcodes",
                               "                       ORG 0",
                               "0000:0011      START   PAGE DELAY",
                               "0001:0900              CALL DELAY",
                               "0002:0A00              JMP START",
                               "                       ORG 200h",
                               "0200:000D      DELAY   RETP",
                               Warning("jump to another page without PAGE:0000"),
                               "0201:0A00              GOTO START",
                               "0202:0A03              GOTO LATER",
                               "0203:0000      LATER   NOP",
                               "EQUATED VALUES:",
                               "     0200H  512    DELAY",
                               "     0203H  515    LATER",
                               "     0000H  0      START",
                           }));
  // 011 900 A00 from 0; 00D A00 A03 000 from 0200 (byte address 0400).
  EXPECT_EQ(paged.Hex, CrLfLines({":0600000011000009000AD6", ":080400000D00000A030A0000D0", ":00000001FF"}));

  // The same source without the option: the call into page 1 and the jump
  // to LATER (0203) are out of range, and place nothing.
  const testing::RunResult plain = testing::AssembleInMemory(source);
  EXPECT_FALSE(plain.HexWritten);
  EXPECT_EQ(plain.Listing, CrLfLines({
                               "Pass 1: compute label locations",
                               "Pass 2: assemble opcodes",
                               "                       ORG 0",
                               "0000:0011      START   PAGE DELAY",
                               Error("parm 1 exceeds maximum value"),
                               "                       CALL DELAY",
                               "0001:0A00              JMP START",
                               "                       ORG 200h",
                               "0200:000D      DELAY   RETP",
                               "0201:0A00              GOTO START",
                               Error("parm 1 exceeds maximum value"),
                               "                       GOTO LATER",
                               "0202:0000      LATER   NOP",
                           }));
}

}  // namespace
}  // namespace korvix
