/*
 * Feeds source lines to SplitLine and ProcessStatement and checks what they leave in the assembler
 * state: symbols, location counter, program memory, condition levels, listing prefix and
 * diagnostics. Tests about a sequence of lines use the fixture's single state, so each line sees
 * what the earlier ones left. Tables whose rows must not affect each other build a fresh Bench for
 * each row. The pass number has to be set before a line is processed, because labels, MEM and
 * error reports differ between the passes; where a test sets none, the state acts as in pass 1.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lexer/line_splitter.h"
#include "statements/statement_dispatcher.h"
#include "support/test_support.h"

namespace korvix {
namespace {

using testing::CrLfLines;

std::string Error(const std::string& message) { return "               ERROR: " + message; }
std::string Warning(const std::string& message) { return "               WARN: " + message; }

// As wide as a filled prefix such as "0003:1234" and six blanks, so a prefix still equal to Blank
// shows that the line placed no word.
const std::string Blank(15, ' ');

// A state in which lines go through the splitter and the dispatcher the way
// the source reader hands them on.
class DispatcherTest : public ::testing::Test {
 protected:
  // The prefix is blanked first because a line that places no word leaves it alone: without this,
  // the address of an earlier line would still stand there.
  void Line(std::string_view text) {
    state.ListingPrefix = Blank;
    SplitLine(state, text);
    ProcessStatement(state);
  }
  // Restarts only the location counter. Symbols, condition levels, program memory and the listing
  // carry over, so a second call sees what the first defined, and a block left open stays open.
  void Pass(int32_t pass, const std::vector<std::string>& lines) {
    state.PassNumber = pass;
    state.LocationCounter = 0;
    for (const std::string& text : lines) Line(text);
  }
  // The value of a symbol, or nothing when its name is not in the table.
  std::optional<int32_t> Symbol(const std::string& name) const {
    // Slots count from 1, and a name of one blank marks the first free slot, which ends the
    // search. Names compare exactly, so callers pass them in upper case.
    for (int slot = 1; slot <= SymbolCapacity && state.SymbolNames[slot] != " "; ++slot) {
      if (state.SymbolNames[slot] == name) return state.SymbolValues[slot];
    }
    return std::nullopt;
  }
  int UsedSymbolSlots() const {
    int used = 0;
    while (used < SymbolCapacity && state.SymbolNames[used + 1] != " ") ++used;
    return used;
  }
  int UsedWords() const {
    int used = 0;
    for (bool flag : state.MemoryUsed) used += flag ? 1 : 0;
    return used;
  }
  bool LevelOn(int level) const { return state.ConditionFlags[level]; }
  bool AllLevelsOn() const {
    for (int level = 1; level <= ConditionLevelCount; ++level) {
      if (!state.ConditionFlags[level]) return false;
    }
    return true;
  }

  // Must stay declared before state, which is bound to the object that bench owns.
  testing::Bench bench;
  AssemblerState& state = *bench.State;
};

TEST_F(DispatcherTest, LineWithoutFirstWordChangesNothing) {
  for (int32_t pass : {1, 2}) {
    state.PassNumber = pass;
    // An explicit empty string fills slot 1 with nothing, so the line counts as having no first
    // word even when an instruction, EQU or ORG follows. Only the old translation text is cleared.
    for (const char* text : {"", "   ", "; only a comment", "\"\" MOVLW 5", "\"\" X EQU 5", "\"\" ORG 9"}) {
      state.TranslationText = "left over";
      Line(text);
      EXPECT_EQ(state.TranslationText, "") << text;
    }
  }
  EXPECT_EQ(state.LocationCounter, 0);
  EXPECT_EQ(UsedSymbolSlots(), 0);
  EXPECT_EQ(UsedWords(), 0);
  EXPECT_EQ(state.ListingPrefix, Blank);
  EXPECT_EQ(bench.Listing(), "");
}

TEST_F(DispatcherTest, ConditionNamesCompareUpperCasedWithTheSymbolTable) {
  Line("Debug EQU 1");
  struct Case {
    const char* line;
    bool assembled;
  };
  // A missing name counts as not defined, and words after the name are ignored. The name of one
  // blank must not match the mark of the free symbol slots, or IFDEF " " would be true.
  const Case cases[] = {
      {"ifdef debug", true},     {"IFDEF DEBUG", true},    {"IfDef dEbUg", true},  {"IFDEF NODEBUG", false},
      {"IFNDEF debug", false},   {"ifndef nodebug", true}, {"IFDEF", false},       {"IFNDEF", true},
      {"IFDEF DEBUG extra", true}, {"IFDEF DEBU", false},  {"IFDEF \" \"", false}, {"IFNDEF \" \"", true},
  };
  for (const Case& c : cases) {
    Line(c.line);
    EXPECT_EQ(state.ConditionDepth, 1) << c.line;
    EXPECT_EQ(LevelOn(1), c.assembled) << c.line;
    Line("ENDIF");
    EXPECT_EQ(state.ConditionDepth, 0);
    EXPECT_TRUE(LevelOn(1));
  }
  EXPECT_EQ(bench.Listing(), "");
}

// With ten levels open, another IFDEF is reported but still evaluated, and its result overwrites
// level 10. Here level 10 was off and X is defined, so the level turns on and the NOP counts.
TEST_F(DispatcherTest, EleventhLevelTakesOverLevelTen) {
  Line("X EQU 1");
  for (int level = 1; level <= 9; ++level) Line("IFDEF X");
  Line("IFNDEF X");
  EXPECT_FALSE(LevelOn(10));
  Line("IFDEF X");
  EXPECT_EQ(state.ConditionDepth, 10);
  EXPECT_TRUE(AllLevelsOn());
  Line("NOP");
  EXPECT_EQ(state.LocationCounter, 1);

  // Eleven blocks were opened but the depth stopped at 10, so ten ENDIFs bring it to 0. The
  // eleventh ENDIF then finds nothing open and is reported.
  for (int level = 10; level >= 1; --level) {
    Line("ENDIF");
    EXPECT_EQ(state.ConditionDepth, level - 1);
  }
  EXPECT_EQ(bench.Listing(), CrLfLines({Error("too many nested IFDEF/IFNDEF levels")}));
  Line("ENDIF");
  EXPECT_EQ(state.ConditionDepth, 0);
  EXPECT_EQ(bench.Listing(), CrLfLines({Error("too many nested IFDEF/IFNDEF levels"),
                                        Error("ENDIF without matching IFDEF/IFNDEF")}));
}

// The reverse case: ten levels are on and the eleventh turns level 10 off. The first ENDIF closes
// that shared level, so the next NOP counts at depth 9 although the tenth block has had no ENDIF
// of its own.
TEST_F(DispatcherTest, EleventhLevelOffSkipsUntilItsEndif) {
  for (int level = 1; level <= 10; ++level) Line("IFNDEF X");
  Line("IFDEF X");
  Line("NOP");
  EXPECT_EQ(state.LocationCounter, 0);
  Line("ENDIF");
  Line("NOP");
  EXPECT_EQ(state.LocationCounter, 1);
  EXPECT_EQ(state.ConditionDepth, 9);
}

TEST_F(DispatcherTest, ElseInvertsTheLevelEachTime) {
  Line("X EQU 1");
  Line("IFDEF X");
  Line("ELSE");
  EXPECT_FALSE(LevelOn(1));
  Line("ELSE");
  EXPECT_TRUE(LevelOn(1));
  Line("IFDEF NOPE");
  Line("else");
  EXPECT_TRUE(LevelOn(2));
  Line("ENDIF");
  Line("ENDIF");
  EXPECT_EQ(bench.Listing(), "");
  // At depth 0 an ELSE or ENDIF is reported and changes neither the depth nor any level.
  Line("ELSE");
  Line("ENDIF");
  EXPECT_EQ(state.ConditionDepth, 0);
  EXPECT_TRUE(AllLevelsOn());
  EXPECT_EQ(bench.Listing(), CrLfLines({Error("ELSE without matching IFDEF/IFNDEF"),
                                        Error("ENDIF without matching IFDEF/IFNDEF")}));
}

TEST_F(DispatcherTest, SkippedRegionKeepsOnlyTheNesting) {
  // Several of these lines would report an error or change the state if they were assembled. The
  // inner IFNDEF still has to open level 2, or its ENDIF would close the outer block and end the
  // skipping too early.
  const std::vector<std::string> lines = {
      "IFDEF NOPE", "INCLUDE \"defs.inc\"", "INCLUDE", "NOLIST", "X EQU 5", "ORG 100", "MEM 7", "LBL",
      "NOP",        "MOVLW UNKNOWN + 1",    "BSF 3 5 7", "IFNDEF NOPE", "ELSE", "ENDIF"};
  for (int32_t pass : {1, 2}) {
    SCOPED_TRACE(pass);
    Pass(pass, lines);
    EXPECT_EQ(state.ConditionDepth, 1);
    EXPECT_FALSE(LevelOn(1));
    EXPECT_TRUE(LevelOn(2));
    EXPECT_EQ(state.PendingInclude, "");
    EXPECT_TRUE(state.ListingOn);
    EXPECT_EQ(UsedSymbolSlots(), 0);
    EXPECT_EQ(state.LocationCounter, 0);
    EXPECT_EQ(UsedWords(), 0);
    EXPECT_EQ(bench.Listing(), "");
    // Turns level 1 on, which shows that the outer block is still the open one. The ENDIF below
    // returns the depth to 0 for the second pass.
    Line("ELSE");
    Line("NOP");
    EXPECT_EQ(state.LocationCounter, 1);
    Line("ENDIF");
  }
}

TEST_F(DispatcherTest, LabelsAndMnemonicsInPassOne) {
  struct Case {
    const char* line;
    const char* label;  // the name entered, or nullptr
    int32_t words;      // words counted
  };
  // A first word that is neither mnemonic nor directive is a label, whatever follows: in "LOOP ORG
  // 5" the ORG is not carried out and the location stays 7. A colon stays part of the name. Wrong
  // operands still count one word and are not reported in this pass.
  const Case cases[] = {
      {"LOOP", "LOOP", 0},
      {"FOO BAR", "FOO", 0},
      {"END", "END", 0},
      {"LOOP ORG 5", "LOOP", 0},
      {"LOOP MOVLW 5", "LOOP", 1},
      {"LOOP BSF 3 5 7", "LOOP", 1},
      {"loop: nop", "LOOP:", 1},
      {"BSF 3 5 7", nullptr, 1},
      {"movlw 300", nullptr, 1},
      {"CLRW 1 2 3", nullptr, 1},
      {"SKIP", nullptr, 1},
      {"Start mov w,#1", "START", 1},
      {"MOVLW NOP", nullptr, 1},
  };
  for (const Case& c : cases) {
    testing::Bench fresh;
    AssemblerState& s = *fresh.State;
    s.LocationCounter = 7;
    SplitLine(s, c.line);
    ProcessStatement(s);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(s.LocationCounter, 7 + c.words);
    if (c.label) {
      EXPECT_EQ(s.SymbolNames[1], c.label);
      EXPECT_EQ(s.SymbolValues[1], 7);
      EXPECT_EQ(s.SymbolNames[2], " ");
    } else {
      EXPECT_EQ(s.SymbolNames[1], " ");
    }
    EXPECT_EQ(s.ErrorCount, 0);
  }
}

TEST_F(DispatcherTest, LabelsAndMnemonicsInPassTwo) {
  struct Case {
    const char* line;
    std::vector<std::string> diagnostics;
    std::optional<int32_t> word;  // placed at address 7
  };
  // BSF 3 5 gives 500h + 5 * 20h + 3 = 5A3h. Without a label the extra 7 is reported, but behind a
  // label it falls away in the shift; NOP takes no operand, so its leftovers are still too many.
  const Case cases[] = {
      {"LOOP", {}, {}},
      // Written out of habit from other assemblers, END is a label here.
      {"END", {Warning("END is not a directive: this line defines a label")}, {}},
      {"end", {Warning("END is not a directive: this line defines a label")}, {}},
      {"END NOP", {}, 0x000},
      {"FOO BAR", {Error("Expected OpCode as first or second word")}, {}},
      {"LOOP ORG 5", {Error("Expected OpCode as first or second word")}, {}},
      {"LOOP MOVLW 5", {}, 0xC05},
      {"HERE NOP", {}, 0x000},
      // The label shift drops slot 5, and slot 6 on stays out of sight.
      {"LOOP BSF 3 5 7", {}, 0x5A3},
      {"LOOP BSF 3 5 7 9", {}, 0x5A3},
      {"LOOP NOP 1 2 3 4", {Error("too many parameters")}, {}},
      {"BSF 3 5 7", {Error("too many parameters")}, {}},
      {"MOVLW 1 + 2", {}, 0xC03},
      // Alternative mnemonics are translated after the label shift.
      {"LOOP mov w,#10", {}, 0xC0A},
      {"Start MOV !RB,W", {}, 0x006},
      {"MOV W,#300",
       {Error("Translated to MOVLW 300 "), Error("parm 1 exceeds maximum value")},
       {}},
      {"LOOP MOV X", {Error("invalid MOV syntax")}, {}},
  };
  for (const Case& c : cases) {
    testing::Bench fresh;
    AssemblerState& s = *fresh.State;
    s.PassNumber = 2;
    s.LocationCounter = 7;
    SplitLine(s, c.line);
    ProcessStatement(s);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(fresh.Listing(), CrLfLines(c.diagnostics));
    // A label is not entered in pass 2, even when the table lacks it.
    EXPECT_EQ(s.SymbolNames[1], " ");
    if (c.word) {
      EXPECT_TRUE(s.MemoryUsed[7]);
      EXPECT_EQ(s.ProgramMemory[7], *c.word);
      EXPECT_EQ(s.LocationCounter, 8);
      EXPECT_EQ(s.ListingPrefix.substr(0, 5), "0007:");
    } else {
      EXPECT_FALSE(s.MemoryUsed[7]);
      EXPECT_EQ(s.LocationCounter, 7);
      EXPECT_EQ(s.ListingPrefix, Blank);
    }
  }
}

// HERE is looked up for the sum before the line enters it as a label, so it is still unknown. The
// line goes on all the same: the label gets 0 and the GOTO counts one word.
TEST_F(DispatcherTest, FoldingComesBeforeTheLabelOfItsLine) {
  Line("HERE GOTO HERE + 1");
  EXPECT_EQ(bench.Listing(), CrLfLines({Error("unrecognized word:HERE")}));
  EXPECT_EQ(Symbol("HERE"), 0);
  EXPECT_EQ(state.LocationCounter, 1);
}

TEST_F(DispatcherTest, RedefinitionKeepsOneSlotAndTheLastValue) {
  // X takes 1, then 3, then as a label the location 2 after two NOPs, all in slot 1. "Y:" with its
  // colon is another name than Y, which makes the third slot.
  Pass(1, {"X EQU 1", "Y EQU 2", "x EQU 3", "NOP", "NOP", "X", "y: EQU 4"});
  EXPECT_EQ(UsedSymbolSlots(), 3);
  EXPECT_EQ(state.SymbolNames[1], "X");
  EXPECT_EQ(state.SymbolValues[1], 2);
  EXPECT_EQ(Symbol("Y"), 2);
  EXPECT_EQ(Symbol("Y:"), 4);
  EXPECT_EQ(bench.Listing(), "");
}

TEST_F(DispatcherTest, EquAndLabelOfOneNameAcrossBothPasses) {
  const std::vector<std::string> lines = {"N EQU 5", "NOP", "N", "NOP"};
  Pass(1, lines);
  EXPECT_EQ(Symbol("N"), 1);
  EXPECT_EQ(UsedSymbolSlots(), 1);

  // Done by hand instead of through Pass, to see the value between the lines: the EQU sets N back
  // from 1 to 5, and the later label warns without changing it.
  state.PassNumber = 2;
  state.LocationCounter = 0;
  Line(lines[0]);
  EXPECT_EQ(Symbol("N"), 5);
  for (size_t i = 1; i < lines.size(); ++i) Line(lines[i]);
  EXPECT_EQ(Symbol("N"), 5);
  EXPECT_EQ(UsedSymbolSlots(), 1);
  EXPECT_EQ(state.LocationCounter, 2);
  // The label line after the EQU moves the name to an address.
  EXPECT_EQ(bench.Listing(), CrLfLines({Warning("label defined more than once:N")}));
}

TEST_F(DispatcherTest, EquRewritesEveryValueWord) {
  const std::string decimalSet = " in numeric format, expected one of:+Dd'0123456789";
  struct Case {
    const char* line;
    int32_t value;
    std::vector<std::string> diagnostics;
  };
  // The symbol is entered even when its value is faulty: a missing value gives 0, and an unknown
  // word after a number is reported but leaves the number. 3 - 5 is folded to -2 before it is
  // read, hence two reports.
  const Case cases[] = {
      {"X EQU 12", 12, {}},
      {"x equ 0x10", 16, {}},
      {"X EQU 'A'", 65, {}},
      {"X EQU 2 + 3", 5, {}},
      {"X EQU 5 +", 5, {}},
      {"X EQU 5 UNKNOWN", 5, {Error("unrecognized word:UNKNOWN")}},
      {"X EQU", 0, {Error("missing value")}},
      // A negative value turns into a word like "0-1", which reads as a
      // decimal number with a "-" in it: never a negative symbol without a report.
      {"X EQU 0FFFFFFFFh", 1, {Error("Invalid character:-" + decimalSet)}},
      {"X EQU 3 - 5", 99999999, {Error("unrecognized word:-2"), Error("Invalid character:-" + decimalSet)}},
  };
  for (const Case& c : cases) {
    testing::Bench fresh;
    AssemblerState& s = *fresh.State;
    SplitLine(s, c.line);
    ProcessStatement(s);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(s.SymbolNames[1], "X");
    EXPECT_EQ(s.SymbolValues[1], c.value);
    EXPECT_EQ(fresh.Listing(), CrLfLines(c.diagnostics));
    EXPECT_EQ(s.LocationCounter, 0);
  }
}

// EQU in slot 2 is looked at before the directives of slot 1.
TEST_F(DispatcherTest, DirectiveNamesCanBeEquSymbols) {
  // Had ORG or MEM been carried out as a directive, the NOP would not land at address 0.
  Pass(2, {"ORG EQU 7", "mem equ 8", "NOP"});
  EXPECT_EQ(Symbol("ORG"), 7);
  EXPECT_EQ(Symbol("MEM"), 8);
  EXPECT_EQ(state.LocationCounter, 1);
  EXPECT_TRUE(state.MemoryUsed[0]);
  EXPECT_EQ(state.ProgramMemory[0], 0);
  EXPECT_EQ(bench.Listing(), "");
}

TEST_F(DispatcherTest, OrgSetsTheLocationInBothPasses) {
  struct Case {
    const char* line;
    int32_t location;
    std::vector<std::string> diagnostics;
  };
  // ORG itself accepts a location far outside program memory. The start at 9 tells a missing
  // value, which sets 0, from a line that changed nothing.
  const Case cases[] = {
      {"ORG 100", 100, {}},
      {"org 0x20", 32, {}},
      {"ORG 0x20 7", 32, {Error("too many operands for ORG directive")}},
      {"ORG", 0, {Error("missing value")}},
      {"ORG 2147483647", INT32_MAX, {}},
  };
  for (int32_t pass : {1, 2}) {
    for (const Case& c : cases) {
      testing::Bench fresh;
      AssemblerState& s = *fresh.State;
      s.PassNumber = pass;
      s.LocationCounter = 9;
      SplitLine(s, c.line);
      ProcessStatement(s);
      SCOPED_TRACE(c.line);
      EXPECT_EQ(s.LocationCounter, c.location);
      EXPECT_EQ(fresh.Listing(), CrLfLines(c.diagnostics));
      EXPECT_EQ(s.ListingPrefix, Blank);
    }
  }
}

TEST_F(DispatcherTest, MemCountsInPassOneAndStoresInPassTwo) {
  // Each MEM counts one word whatever its operands: 3 + 3 = 6. Nothing is stored or reported until
  // pass 2.
  Pass(1, {"ORG 3", "MEM 0x1234", "MEM 1 2", "MEM"});
  EXPECT_EQ(state.LocationCounter, 6);
  EXPECT_EQ(UsedWords(), 0);
  EXPECT_EQ(bench.Listing(), "");

  struct Case {
    const char* line;
    int32_t value;
    std::string prefix;
    std::vector<std::string> diagnostics;
  };
  // The value is stored in full, but one that does not fit four hex digits is listed as 0000:
  // 70000 is 11170h.
  const Case cases[] = {
      {"MEM 0x1234", 0x1234, "0003:1234      ", {}},
      {"mem 5", 5, "0003:0005      ", {}},
      {"MEM 70000", 70000, "0003:0000      ", {}},
      {"MEM 0FFFFFFFFh", -1, "0003:0000      ", {}},
      {"MEM 1 2", 1, "0003:0001      ", {Error("too many operands for MEM directive")}},
      {"MEM", 0, "0003:0000      ", {Error("missing value")}},
  };
  for (const Case& c : cases) {
    testing::Bench fresh;
    AssemblerState& s = *fresh.State;
    s.PassNumber = 2;
    s.LocationCounter = 3;
    SplitLine(s, c.line);
    ProcessStatement(s);
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(s.MemoryUsed[3]);
    EXPECT_EQ(s.ProgramMemory[3], c.value);
    EXPECT_EQ(s.ListingPrefix, c.prefix);
    EXPECT_EQ(s.LocationCounter, 4);
    EXPECT_EQ(fresh.Listing(), CrLfLines(c.diagnostics));
  }
}

TEST_F(DispatcherTest, WordsOutsideProgramMemoryAreRefused) {
  // The first NOP fits at 4999 (1387h) with a warning. The second is refused at 5000 and stays
  // there, while the refused MEM moves on to 5001.
  Pass(2, {"ORG 4999", "NOP", "NOP", "MEM 7"});
  EXPECT_TRUE(state.MemoryUsed[4999]);
  EXPECT_FALSE(state.MemoryUsed[5000]);
  EXPECT_EQ(UsedWords(), 1);
  // The refused NOP places nothing and does not move on; MEM always does.
  EXPECT_EQ(state.LocationCounter, 5001);
  EXPECT_EQ(state.ListingPrefix, Blank);
  EXPECT_EQ(bench.Listing(), CrLfLines({Warning("address beyond the 2048 words of current devices:1387"),
                                        Error("address out of range"), Error("address out of range")}));
}

TEST_F(DispatcherTest, LocationCounterWrapsAroundWithoutOverflow) {
  // MEM steps from the largest value to INT32_MIN and NOP one further. A plain signed addition
  // would overflow here, which C++ leaves undefined.
  Pass(1, {"ORG 2147483647", "MEM 1", "NOP"});
  EXPECT_EQ(state.LocationCounter, INT32_MIN + 1);
  EXPECT_EQ(bench.Listing(), "");
}

TEST_F(DispatcherTest, FullSymbolTableTakesNoNewName) {
  for (int slot = 1; slot <= SymbolCapacity; ++slot) {
    state.SymbolNames[slot] = testing::NumberedName("S", slot);
    state.SymbolValues[slot] = slot;
  }
  Line("NEW EQU 1");
  Line("NEWLABEL NOP");
  EXPECT_EQ(state.LocationCounter, 1);
  EXPECT_EQ(bench.Listing(), CrLfLines({Error("symbol table full"), Error("symbol table full")}));

  // Names already in the full table can still be changed: S5 becomes a label at location 1, after
  // the NOP that was counted although its label found no slot.
  Line("s2000 EQU 9");
  Line("S5");
  EXPECT_EQ(state.SymbolValues[2000], 9);
  EXPECT_EQ(state.SymbolValues[5], 1);
  // With no free slot to stop at, the search for an unknown name has to end at the table's
  // capacity.
  Line("IFDEF NEW");
  EXPECT_FALSE(LevelOn(1));
  Line("ENDIF");
  Line("IFNDEF NEW");
  EXPECT_TRUE(LevelOn(1));
  Line("ENDIF");
  Line("IFDEF S2000");
  EXPECT_TRUE(LevelOn(1));
  EXPECT_EQ(state.ErrorCount, 2);
}

TEST_F(DispatcherTest, IncludeAsksForOneFileName) {
  struct Case {
    const char* line;
    const char* pending;
    std::vector<std::string> diagnostics;
  };
  // The name is only noted in PendingInclude, its case kept. An empty first operand counts as
  // missing even when a word follows, and without quotes defs.inc is taken as more than one
  // operand.
  const Case cases[] = {
      {"include \"Defs.inc\"", "Defs.inc", {}},
      {"INCLUDE defs", "defs", {}},
      {"INCLUDE", "", {Error("expected filename after include")}},
      {"INCLUDE \"\" defs", "", {Error("expected filename after include")}},
      {"INCLUDE a b", "", {Error("too many parms for INCLUDE directive")}},
      {"INCLUDE defs.inc", "", {Error("too many parms for INCLUDE directive")}},
  };
  for (int32_t pass : {1, 2}) {
    for (const Case& c : cases) {
      testing::Bench fresh;
      AssemblerState& s = *fresh.State;
      s.PassNumber = pass;
      SplitLine(s, c.line);
      ProcessStatement(s);
      SCOPED_TRACE(c.line);
      EXPECT_EQ(s.PendingInclude, c.pending);
      EXPECT_EQ(fresh.Listing(), CrLfLines(c.diagnostics));
      EXPECT_EQ(s.SymbolNames[1], " ");
    }
  }
}

TEST_F(DispatcherTest, ListAndNolistSwitchTheListing) {
  Line("NOLIST");
  EXPECT_FALSE(state.ListingOn);
  Line("list");
  EXPECT_TRUE(state.ListingOn);
  Line("NoList everything after");
  EXPECT_FALSE(state.ListingOn);
  // In slot 2 LIST is no directive: the line only defines the label LOOP, and the listing stays
  // off.
  Line("LOOP LIST");
  EXPECT_FALSE(state.ListingOn);
  EXPECT_EQ(Symbol("LOOP"), 0);
  EXPECT_EQ(bench.Listing(), "");
}

}  // namespace
}  // namespace korvix
