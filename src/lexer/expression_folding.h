#pragma once

#include <string>

#include "core/assembler_state.h"

namespace korvix {

// Compacts LineWords and folds operator words with their two operands into
// one decimal word, left to right, innermost parentheses first.
void FoldExpressions(AssemblerState& state);

// Whether the word is one of the operators that folding combines: "&", "|",
// "+" or "-". Looked at as a word of one character rather than compared
// with a text each: a sweep asks for every triple of the 40 slots.
inline bool IsOperatorWord(const std::string& word) {
  return word.size() == 1 && (word[0] == '&' || word[0] == '|' || word[0] == '+' || word[0] == '-');
}

}  // namespace korvix
