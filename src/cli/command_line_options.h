#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/run_settings.h"

namespace korvix::cli {

enum class ColorChoice { Auto, Always, Never };

// Everything the command line asked for, after parsing and checking.
struct CommandLineOptions {
  std::string Source;
  RunSettings Settings;                            // -I and -D
  bool Quiet = false;                              // -q: no summary
  bool HideWarnings = false;                       // -w
  bool WarningsAsErrors = false;                   // -Werror
  std::string DependencyFile;                      // --deps FILE, empty when not asked for
  bool DependenciesToStandardOutput = false;       // -M
  ColorChoice Color = ColorChoice::Auto;
};

// The command line asked for something other than a run (--help, --version)
// or was wrong: what to print, and the exit status.
struct EarlyExit {
  int Status = 0;
  std::string StandardOutput;
  std::string StandardError;
};

inline constexpr int ExitCompleted = 0;
inline constexpr int ExitAssemblyErrors = 1;
inline constexpr int ExitFailure = 2;  // input/output failure or usage error

// Reads the arguments (argv[0] is the program's name and is skipped).
std::variant<CommandLineOptions, EarlyExit> ParseCommandLine(int argc, const char* const* argv);

// The text that --help prints.
std::string HelpText();

}  // namespace korvix::cli
