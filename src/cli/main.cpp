#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "cli/command_line_options.h"
#include "cli/command_line_run.h"
#include "cli/diagnostic_printer.h"
#include "core/temporary_files.h"

int main(int argc, char** argv) {
  using namespace korvix::cli;
  korvix::OpenMissingStandardDescriptors();
  korvix::RemoveTemporariesOnInterrupt();
  auto parsed = ParseCommandLine(argc, argv);
  if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
    std::cout << early->StandardOutput << std::flush;
    std::cerr << early->StandardError << std::flush;
    return early->Status;
  }
  const auto& options = std::get<CommandLineOptions>(parsed);
  const bool color =
      ColorWanted(options.Color, ::isatty(STDERR_FILENO) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
  return RunCommandLine(options, color, std::cout, std::cerr);
}
