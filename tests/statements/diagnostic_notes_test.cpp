#include <gtest/gtest.h>

#include <string>

#include "statements/diagnostic_notes.h"
#include "statements/instruction_table.h"

namespace korvix {
namespace {

// The closest mnemonic to a word: within two edits, fewer edits than the
// word has letters, the first of the table's rows (then of the alternative
// names) at the smallest distance. The distances below are counted by hand.
TEST(ClosestMnemonic, SuggestsTheFirstNameAtTheSmallestDistance) {
  AssemblerState state;
  InitInstructionTable(state);
  struct Case {
    const char* word;
    const char* expected;
  };
  const Case cases[] = {
      // One letter too many; MOVFW (row 22) and MOVWM (row 24) are two away
      // and come first, MOVWF (row 25) at one edit replaces them.
      {"MOVWFF", "MOVWF"},
      // RETIW (row 33) is two away (L for I, one W less), RETLW one.
      {"RETLWW", "RETLW"},
      // Upper-cased before it is compared.
      {"retlww", "RETLW"},
      {"GOT", "GOTO"},
      // A tie at one edit: MOVFW, MOVLW, MOVWM, MOVWF, MOVMW, MOVWO and MOV
      // all are one insertion or deletion away; the first row wins.
      {"MOVW", "MOVFW"},
      // Two letters: NOP (one edit) comes in the rows, NOT among the
      // alternatives behind them.
      {"NO", "NOP"},
      // An alternative name, no row within one edit.
      {"SETBB", "SETB"},
      // Two letters swapped cost two edits; DECF (row 13), two letters
      // shorter, is as near and comes before DECFSZ (row 14).
      {"DECFZS", "DECF"},
      // Three edits from every name: no suggestion.
      {"QQQ", ""},
      {"BANKXYZ", ""},
      // One letter: every name is at least one edit away, not fewer than
      // the word's one letter.
      {"Q", ""},
      // A mnemonic itself, in any case, needs no suggestion.
      {"MOVWF", ""},
      {"clrwdt", ""},
      // Longer than twelve letters: never a slip of a mnemonic.
      {"MOVWFMOVWFMOV", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClosestMnemonic(state, c.word), c.expected) << "word \"" << c.word << '"';
  }
}

}  // namespace
}  // namespace korvix
