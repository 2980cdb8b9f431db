#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembler_state.h"

namespace korvix {

// Reads one source file and carries each of its lines through the assembler,
// following INCLUDE lines into the files they name.
void AssembleSource(AssemblerState& state, const std::string& path);
// The same for a file that OpenSource has already opened.
void AssembleSource(AssemblerState& state, const std::string& path, std::unique_ptr<InputFile> file);

// Opens a source file of this run. A file met before in the run must be
// unchanged (else "source changed during the run"); one that is not a
// regular file is read whole the first time and given from memory after.
// includeLine: for an INCLUDE file, the INCLUDE line that asked for it
// (a failure to open or read the file then throws IncludeReadFailure).
std::unique_ptr<InputFile> OpenSource(AssemblerState& state, const std::string& path,
                                      const std::vector<SourcePosition>* includeLine);

// The most a source that is not a regular file may hold.
inline constexpr size_t MaxUnseekableSourceSize = size_t{64} << 20;

}  // namespace korvix
