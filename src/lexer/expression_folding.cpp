#include "lexer/expression_folding.h"

namespace korvix {

void FoldExpressions(AssemblerState& state) { (void)state; }

}  // namespace korvix
