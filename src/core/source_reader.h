#pragma once

#include <string>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Reads one source file and carries each of its lines through the assembler,
// following INCLUDE lines into the files they name.
void AssembleSource(AssemblerState& state, const std::string& path);

// Calls lineHandler for each line of a source text, by the line-end rules of
// the language (CR, CR LF, a lone LF; character 26 ends the text).
template <typename Handler>
void ForEachSourceLine(std::string_view text, Handler&& lineHandler);

}  // namespace korvix

#include "core/source_lines.inl"
