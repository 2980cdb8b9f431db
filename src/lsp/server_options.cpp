#include "lsp/server_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>

namespace korvix::lsp {
namespace {

constexpr const char* HelpText =
    "Usage: korvix-lsp [OPTIONS]\n"
    "A language server for Korvix assembly: speaks the Language Server Protocol on\n"
    "standard input and output, and assembles every open source after each change,\n"
    "in memory (no listing or HEX file is written).\n"
    "\n"
    "Options:\n"
    "  -I DIR             search DIR for INCLUDE files, as korvix-asm does\n"
    "  -D NAME[=VALUE]    define the symbol NAME before the first line\n"
    "      --page-jumps   GOTO and CALL take an address in any page\n"
    "      --cwd DIR      search INCLUDE files as korvix-asm started in DIR does\n"
    "                     (default: the first workspace folder, else the folder\n"
    "                     of the source)\n"
    "      --debounce MS  wait until no change came for MS milliseconds before\n"
    "                     assembling (default 0)\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n";

OptionsExit UsageError(const std::string& message) {
  return OptionsExit{2, {}, "korvix-lsp: error: " + message + "\nTry 'korvix-lsp --help' for more information.\n"};
}

}  // namespace

std::variant<ServerOptions, OptionsExit> ParseServerOptions(int argc, const char* const* argv,
                                                            const std::string& currentFolder) {
  CLI::App app{"", "korvix-lsp"};
  app.set_help_flag();
  ServerOptions options;
  std::vector<std::string> definitions;
  bool help = false;
  bool version = false;
  app.add_option("-I", options.Settings.IncludeFolders)->allow_extra_args(false);
  app.add_option("-D", definitions)->allow_extra_args(false);
  app.add_flag("--page-jumps", options.Settings.PageJumps);
  app.add_option("--cwd", options.WorkingFolder);
  app.add_option("--debounce", options.DebounceMilliseconds)->check(CLI::Range(0, 60000));
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::string text = error.what();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return UsageError(text);
  }
  if (help) return OptionsExit{0, HelpText, {}};
  if (version) return OptionsExit{0, "korvix-lsp 1.0\n", {}};
  for (const std::string& definition : definitions) {
    const size_t equals = definition.find('=');
    PredefinedSymbol symbol{definition.substr(0, equals), equals == std::string::npos ? "1" : definition.substr(equals + 1)};
    if (symbol.Name.empty()) return UsageError("-D " + definition + ": missing symbol name");
    if (symbol.ValueWord.empty()) return UsageError("-D " + definition + ": missing value after '='");
    options.Settings.PredefinedSymbols.push_back(std::move(symbol));
  }
  if (!options.WorkingFolder.empty()) {
    std::filesystem::path folder(options.WorkingFolder);
    if (folder.is_relative()) folder = std::filesystem::path(currentFolder) / folder;
    options.WorkingFolder = folder.lexically_normal().string();
    if (options.WorkingFolder.size() > 1 && options.WorkingFolder.back() == '/') options.WorkingFolder.pop_back();
  }
  return options;
}

}  // namespace korvix::lsp
