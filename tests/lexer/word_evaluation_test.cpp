/*
 * Checks how EvaluateWord turns one word into a 32-bit value: as a character literal, as a binary,
 * decimal or hexadecimal number, or through the symbol table. ExpectEvaluations runs each table of
 * words on fresh benches and compares the value, the messages, the listing and the error count. A
 * bad word still gives a value, so the tests pin down both the report and the number that comes
 * with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/word_evaluation.h"
#include "support/test_support.h"

namespace korvix {
namespace {

using testing::Bench;
using testing::CrLfLines;

// These sets are quoted in the messages and hold more than digits: the sign, the notation marks
// and the quote are accepted and skipped, which is why 1+2 reads as 12.
const std::string DecimalSet = "+Dd'0123456789";
const std::string BinarySet = "+Bb'01";
const std::string HexSet = "+$Hhx'0123456789abcdefABCDEF";

std::string Invalid(char c, const std::string& accepted) {
  return std::string("Invalid character:") + c + " in numeric format, expected one of:" + accepted;
}

std::string Unrecognized(const std::string& word) { return "unrecognized word:" + word; }

struct Case {
  std::string word;
  int32_t value;
  std::vector<std::string> reports;
};

// Evaluates each word on a fresh bench and checks its value, the messages the
// front end heard and the error lines of the listing, in order.
void ExpectEvaluations(const std::vector<Case>& cases, void (*prepare)(AssemblerState&) = nullptr) {
  // The optional prepare step fills the symbol table before the word is read; without it the table
  // is left as the bench made it.
  for (const Case& c : cases) {
    Bench bench;
    if (prepare != nullptr) prepare(*bench.State);
    EXPECT_EQ(EvaluateWord(*bench.State, c.word), c.value) << "word: " << c.word;
    std::vector<std::string> heard;
    std::vector<std::string> listed;
    for (const Diagnostic& diagnostic : bench.Window.Diagnostics) heard.push_back(diagnostic.Message);
    for (const std::string& report : c.reports) listed.push_back("               ERROR: " + report);
    EXPECT_EQ(heard, c.reports) << "word: " << c.word;
    EXPECT_EQ(bench.Listing(), CrLfLines(listed)) << "word: " << c.word;
    // The counter must rise once per report, so a word with two bad characters counts as two
    // errors.
    EXPECT_EQ(bench.State->ErrorCount, static_cast<int32_t>(c.reports.size())) << "word: " << c.word;
  }
}

// A leading 0x, $ or 0b decides before the last letter does: 0x1b is hexadecimal 27, not binary.
// Without such a prefix a trailing h or b sets the base, and a notation without digits gives 0.
TEST(EvaluateWord, ReadsEveryNotation) {
  ExpectEvaluations({
      {"10", 10, {}},
      {"010", 10, {}},
      {"0", 0, {}},
      {"0x1F", 31, {}},
      {"$1F", 31, {}},
      {"H'1F'", 31, {}},
      {"1Fh", 31, {}},
      {"01FH", 31, {}},
      {"0xff", 255, {}},
      {"0x1b", 27, {}},
      {"0b101", 5, {}},
      {"B'101'", 5, {}},
      {"101b", 5, {}},
      {"101B", 5, {}},
      {"+5", 5, {}},
      {"1+2", 12, {}},
      {"12D", 12, {}},
      {"1'000", 1000, {}},
      {"0x", 0, {}},
      {"$", 0, {}},
      {"+", 0, {}},
      // No prefix here: the trailing letter decides.
      {"0B", 0, {}},
      {"0H", 0, {}},
  });
}

// The closing quote is not required, and further characters are ignored. In '' the second
// character is the quote itself, code 39; a lone quote has none and gives 0. Codes above 127 must
// come out positive, so \xE9 is 233 and not -23.
TEST(EvaluateWord, CharacterLiteralGivesTheCodeOfItsSecondCharacter) {
  ExpectEvaluations({
      {"'A'", 65, {}},
      {"'AB'", 65, {}},
      {"'A", 65, {}},
      {"''", 39, {}},
      {"'", 0, {}},
      {"' '", 32, {}},
      {"'\xE9'", 233, {}},
      {"'\xFF", 255, {}},
  });
}

// A rejected character is skipped and reading goes on, with one report for each. The prefixes
// depend on case: 0X1F is read as decimal, where X and F are refused and 0 and 1 leave 1. In 12B
// the refused 2 still counts: 1 * 2 + 2 = 4.
TEST(EvaluateWord, ReportsEveryCharacterOutsideTheAcceptedSet) {
  ExpectEvaluations({
      {"0X1F", 1, {Invalid('X', DecimalSet), Invalid('F', DecimalSet)}},
      {"0B101", 101, {Invalid('B', DecimalSet)}},
      // The digit 2 counts although binary has no such digit.
      {"12B", 4, {Invalid('2', BinarySet)}},
      {"0b12", 4, {Invalid('2', BinarySet)}},
      {"0bch", 0, {Invalid('c', BinarySet), Invalid('h', BinarySet)}},
      {"$1X", 1, {Invalid('X', HexSet)}},
      {"0x1G", 1, {Invalid('G', HexSet)}},
      {"2)", 2, {Invalid(')', DecimalSet)}},
      {"1-2", 12, {Invalid('-', DecimalSet)}},
      {"5a", 5, {Invalid('a', DecimalSet)}},
  });
}

// Too large a number is no error; only its low 32 bits are kept, read as signed. 4294967297 is
// 2^32 + 1 and gives 1.
TEST(EvaluateWord, WrapsAroundInThirtyTwoBits) {
  ExpectEvaluations({
      {"4294967296", 0, {}},
      {"4294967295", -1, {}},
      {"2147483647", 2147483647, {}},
      {"2147483648", INT32_MIN, {}},
      {"4294967297", 1, {}},
      {"0xFFFFFFFF", -1, {}},
      {"0x100000001", 1, {}},
      {"0x80000000", INT32_MIN, {}},
      {"0b111111111111111111111111111111111", -1, {}},
  });
}

// A number must start with a digit, a plus sign, $ or the capital forms B' and H'. FFh starts with
// a letter and is looked up as a name, and a minus sign is not read at all.
TEST(EvaluateWord, UnknownWordsGoToTheSymbolSearch) {
  ExpectEvaluations({
      {"FFh", UnresolvedValue, {Unrecognized("FFh")}},
      {"b'101'", UnresolvedValue, {Unrecognized("b'101'")}},
      {"h'1F'", UnresolvedValue, {Unrecognized("h'1F'")}},
      {"-5", UnresolvedValue, {Unrecognized("-5")}},
      {"-2", UnresolvedValue, {Unrecognized("-2")}},
      {"(1", UnresolvedValue, {Unrecognized("(1")}},
      {"count", UnresolvedValue, {Unrecognized("count")}},
  });
}

void DefineSymbols(AssemblerState& state) {
  state.SymbolNames[1] = "COUNT";
  state.SymbolValues[1] = 12;
  // Named like a hexadecimal number on purpose: FFh must find this symbol and give -7, not 255.
  state.SymbolNames[2] = "FFH";
  state.SymbolValues[2] = -7;
  state.SymbolNames[3] = "PORT_B";
  state.SymbolValues[3] = 6;
}

TEST(EvaluateWord, FindsSymbolsWhateverTheirCase) {
  ExpectEvaluations(
      {
          {"count", 12, {}},
          {"COUNT", 12, {}},
          {"CoUnT", 12, {}},
          {"FFh", -7, {}},
          {"port_b", 6, {}},
          {"COUNT2", UnresolvedValue, {Unrecognized("COUNT2")}},
          {"coun", UnresolvedValue, {Unrecognized("coun")}},
          // A number never reaches the symbol table.
          {"0x1F", 31, {}},
      },
      DefineSymbols);
}

// Slot 2 stays empty, which marks the end of the table, so BEYOND in slot 3 is not found. Symbols
// must therefore be stored without gaps.
TEST(EvaluateWord, SymbolSearchStopsAtTheFirstFreeSlot) {
  Bench bench;
  bench.State->SymbolNames[1] = "A";
  bench.State->SymbolValues[1] = 1;
  bench.State->SymbolNames[3] = "BEYOND";
  bench.State->SymbolValues[3] = 3;
  EXPECT_EQ(EvaluateWord(*bench.State, "a"), 1);
  EXPECT_EQ(EvaluateWord(*bench.State, "beyond"), UnresolvedValue);
  EXPECT_EQ(bench.State->ErrorCount, 1);
}

// With every slot taken there is no free one to end the search, so it has to stop at the capacity.
// S2000 is found in the last slot, and s2001 must end as an unknown word.
TEST(EvaluateWord, SymbolSearchReachesTheLastSlot) {
  Bench bench;
  for (int slot = 1; slot <= SymbolCapacity; ++slot) {
    bench.State->SymbolNames[slot] = testing::NumberedName("S", slot);
    bench.State->SymbolValues[slot] = slot * 10;
  }
  EXPECT_EQ(EvaluateWord(*bench.State, "s2000"), 20000);
  EXPECT_EQ(EvaluateWord(*bench.State, "s1"), 10);
  EXPECT_EQ(EvaluateWord(*bench.State, "s2001"), UnresolvedValue);
  EXPECT_EQ(bench.State->ErrorCount, 1);
}

// Unlike an unknown word, an empty one gives 0 and not UnresolvedValue, with a message of its own.
TEST(EvaluateWord, EmptyWordIsAMissingValue) { ExpectEvaluations({{"", 0, {"missing value"}}}); }

}  // namespace
}  // namespace korvix
