#pragma once

#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// Counts an error, shows the count and lists it (after its translation).
void ReportError(AssemblerState& state, std::string_view message);
// Lists a warning (after its translation); warnings are not counted.
void ReportWarning(AssemblerState& state, std::string_view message);
// Records the native form of a translated statement for its diagnostics.
void NoteTranslation(AssemblerState& state);

}  // namespace korvix
