#pragma once

#include <string_view>
#include <vector>

#include "core/assembler_state.h"

namespace korvix {

// Counts an error, shows the count and lists it (after its translation).
void ReportError(AssemblerState& state, std::string_view message);
// The same, for front ends placed at another line than the current one:
// where, the files open there, outermost first (SourceStack as it was).
void ReportErrorAt(AssemblerState& state, std::string_view message, const std::vector<SourcePosition>& where);
// Lists a warning (after its translation) and counts it in WarningCount.
void ReportWarning(AssemblerState& state, std::string_view message, WarningGroup group);
// Records the native form of a translated statement for its diagnostics.
void NoteTranslation(AssemblerState& state);

}  // namespace korvix
