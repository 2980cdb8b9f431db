#pragma once

#include <array>
#include <string>

#include "core/assembler_state.h"

namespace korvix::cli {

inline constexpr int DeviceMemoryWords = 2048;
inline constexpr int PageWords = 512;
inline constexpr int DevicePageCount = DeviceMemoryWords / PageWords;

// How much of the device's program memory a run filled.
struct MemoryUsage {
  int Used = 0;                                // words placed at 0..2047
  std::array<int, DevicePageCount> PerPage{};  // the same, per 512-word page
  int BeyondDevice = 0;                        // words placed at 2048 and above
};

MemoryUsage CountMemoryUsed(const AssemblerState& state);

// What the summary reports about one finished run.
struct RunOutcome {
  std::string Source;
  std::string ListFile;
  std::string HexFile;  // empty when no HEX file was written
  int32_t LineCount = 0;
  // A run with errors in pass 1 ends there: the lines it read then.
  bool StoppedAfterPass1 = false;
  int32_t LinesReadInPass1 = 0;
  int32_t ErrorCount = 0;
  int32_t WarningCount = 0;
  MemoryUsage Memory;
};

// The lines printed on standard output after a run.
std::string FormatSummary(const RunOutcome& outcome);

}  // namespace korvix::cli
