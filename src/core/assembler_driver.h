#pragma once

#include <string>
#include <string_view>

#include "core/assembler_state.h"

namespace korvix {

// One run of the assembler over the file named by the dialog: both passes,
// the listing, and after a run without errors the symbol table and HEX file.
// Throws IoFailure when a file cannot be opened, created, read or written.
void AssembleFile(AssemblerState& state);

// Puts the state into its start-of-run form (the instruction table stays).
void ResetAssembler(AssemblerState& state);

// The source path without its extension: the output files' common base name.
std::string OutputBaseName(std::string_view sourcePath);

}  // namespace korvix
