#pragma once

#include <optional>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Cuts one source line into the word slots LineWords 1..40. With a smaller
// wordLimit the scan ends after that many words, as it ends after the 40th,
// and the slots above the limit stay empty.
void SplitLine(AssemblerState& state, std::string_view line, int wordLimit = WordSlotCount);

// The first word of the line as it stands in the text, which is the word
// SplitLine puts in slot 1 (empty when the line has none); nullopt when a
// quote character stands in it, since SplitLine then builds the word from
// the pieces around the quotes.
std::optional<std::string_view> PlainFirstWord(std::string_view line);

}  // namespace korvix
