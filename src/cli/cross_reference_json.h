#pragma once

#include <string>

#include "core/assembler_state.h"
#include "core/cross_reference.h"

namespace korvix::cli {

// The cross-reference of a finished run as a JSON document (docs/xref.md):
// every symbol with its value, page, bank, definitions and uses, every line
// of pass 2 with the word it placed, the INCLUDE files, the run's options.
std::string CrossReferenceJson(const CrossReference& xref, const AssemblerState& state, const std::string& source);

}  // namespace korvix::cli
