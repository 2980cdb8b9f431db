// The command lines of korvix-asm and korvix-lsp, on any arguments: the
// input is cut at its zero bytes into the arguments after the program's
// name. A build script or an editor's settings hand these programs whatever
// text they hold; each command line gives a run's options or a clear exit,
// the same one every time.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line_options.h"
#include "fuzz_support.h"
#include "lsp/server_options.h"

namespace korvix::fuzzing {
namespace {

// More arguments than any option needs to meet every other one.
constexpr size_t MaxArguments = 24;

std::vector<std::string> SplitArguments(std::string_view input) {
  std::vector<std::string> arguments;
  while (arguments.size() < MaxArguments) {
    const size_t end = input.find('\0');
    arguments.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return arguments;
}

// What ends the program before a run: --help or --version on standard
// output with status 0, or a usage error on standard error with status 2,
// as one or more whole lines.
void CheckExit(int status, const std::string& out, const std::string& error) {
  Require(status == 0 || status == 2, "a command line that ends the program exits with 0 or 2");
  const std::string& shown = status == 0 ? out : error;
  const std::string& silent = status == 0 ? error : out;
  Require(!shown.empty() && shown.back() == '\n', "the exit prints whole lines");
  Require(silent.empty(), "the exit prints on one stream only: standard output for 0, standard error for 2");
}

void CheckDefinitions(const RunSettings& settings) {
  for (const PredefinedSymbol& symbol : settings.PredefinedSymbols) {
    Require(!symbol.Name.empty() && !symbol.ValueWord.empty(), "every -D names a symbol and gives it a value");
  }
}

void CheckAssemblerCommandLine(const std::vector<const char*>& argv) {
  const auto parsed = cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  const auto again = cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  Require(parsed.index() == again.index(), "a command line is read alike every time");
  if (const auto* exit = std::get_if<cli::EarlyExit>(&parsed)) {
    CheckExit(exit->Status, exit->StandardOutput, exit->StandardError);
    const auto& second = std::get<cli::EarlyExit>(again);
    Require(second.Status == exit->Status && second.StandardError == exit->StandardError,
            "a command line is read alike every time");
    return;
  }
  const auto& options = std::get<cli::CommandLineOptions>(parsed);
  Require(!options.Source.empty(), "a run has a source file");
  Require(options.Source == std::get<cli::CommandLineOptions>(again).Source, "a command line is read alike every time");
  CheckDefinitions(options.Settings);
}

void CheckServerCommandLine(const std::vector<const char*>& argv) {
  const auto parsed = lsp::ParseServerOptions(static_cast<int>(argv.size()), argv.data(), "/fuzz/work");
  if (const auto* exit = std::get_if<lsp::OptionsExit>(&parsed)) {
    CheckExit(exit->Status, exit->StandardOutput, exit->StandardError);
    return;
  }
  const auto& options = std::get<lsp::ServerOptions>(parsed);
  const std::string& folder = options.WorkingFolder;
  Require(folder.empty() || folder.front() == '/', "--cwd is made absolute");
  Require(folder.size() <= 1 || folder.back() != '/', "--cwd keeps no slash at its end");
  Require(options.DebounceMilliseconds >= 0 && options.DebounceMilliseconds <= 60000,
          "--debounce lies within its range");
  CheckDefinitions(options.Settings);
}

}  // namespace
}  // namespace korvix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvix::fuzzing;
  const std::vector<std::string> arguments =
      SplitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<const char*> argv{"korvix-asm"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CheckAssemblerCommandLine(argv);
  argv[0] = "korvix-lsp";
  CheckServerCommandLine(argv);
  return 0;
}
