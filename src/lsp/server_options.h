#pragma once

#include <string>
#include <variant>

#include "lsp/language_server.h"

namespace korvix::lsp {

// The command line asked for something other than serving, or was wrong.
struct OptionsExit {
  int Status = 0;
  std::string StandardOutput;
  std::string StandardError;
};

// Reads the arguments of korvix-lsp (argv[0] is skipped): the options of
// korvix-asm that shape a run (-I, -D, --page-jumps), --cwd and --debounce.
// A relative --cwd is taken from currentFolder.
std::variant<ServerOptions, OptionsExit> ParseServerOptions(int argc, const char* const* argv,
                                                            const std::string& currentFolder);

}  // namespace korvix::lsp
