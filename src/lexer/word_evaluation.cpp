#include "lexer/word_evaluation.h"

namespace korvix {

int32_t EvaluateWord(AssemblerState& state, std::string_view word) {
  (void)state;
  (void)word;
  return 0;
}

}  // namespace korvix
