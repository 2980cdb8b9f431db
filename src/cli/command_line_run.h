#pragma once

#include <ostream>

#include "cli/command_line_options.h"

namespace korvix::cli {

// One run of the assembler as the command line makes it: diagnostics to err,
// the summary or the dependency rule to out. Gives the exit status.
int RunCommandLine(const CommandLineOptions& options, bool color, std::ostream& out, std::ostream& err);

}  // namespace korvix::cli
