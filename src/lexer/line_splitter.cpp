#include "lexer/line_splitter.h"

namespace korvix {

void SplitLine(AssemblerState& state, std::string_view line) {
  for (int slot = 1; slot <= WordSlotCount; ++slot) state.LineWords[slot].clear();
  (void)line;
}

}  // namespace korvix
