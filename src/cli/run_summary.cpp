#include "cli/run_summary.h"

namespace korvix::cli {
namespace {

std::string Counted(int32_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

MemoryUsage CountMemoryUsed(const AssemblerState& state) {
  MemoryUsage usage;
  for (int address = 0; address < ProgramMemorySize; ++address) {
    if (!state.MemoryUsed[static_cast<size_t>(address)]) continue;
    if (address >= DeviceMemoryWords) {
      ++usage.BeyondDevice;
      continue;
    }
    ++usage.Used;
    ++usage.PerPage[static_cast<size_t>(address / PageWords)];
  }
  return usage;
}

std::string FormatSummary(const RunOutcome& outcome) {
  std::string text;
  text += "source:   " + outcome.Source + "\n";
  if (outcome.StoppedAfterPass1) {
    text += "lines:    " + std::to_string(outcome.LinesReadInPass1) +
            " read; stopped after pass 1 (pass 2 finds further errors once these are fixed)\n";
  } else {
    text += "lines:    " + std::to_string(outcome.LineCount) + " assembled\n";
  }
  text += "result:   " + Counted(outcome.ErrorCount, "error", "errors") + ", " +
          Counted(outcome.WarningCount, "warning", "warnings") + "\n";
  text += "listing:  " + outcome.ListFile + "\n";
  if (outcome.HexFile.empty()) {
    text += "hex file: not written\n";
    return text;
  }
  text += "hex file: " + outcome.HexFile + "\n";
  const MemoryUsage& memory = outcome.Memory;
  text += "memory:   " + std::to_string(memory.Used) + " of " + std::to_string(DeviceMemoryWords) + " words used";
  if (memory.BeyondDevice > 0) text += ", and " + std::to_string(memory.BeyondDevice) + " above address 2047";
  text += "\n";
  for (int page = 0; page < DevicePageCount; ++page) {
    text += "  page " + std::to_string(page) + ": " + std::to_string(memory.PerPage[static_cast<size_t>(page)]) +
            " of " + std::to_string(PageWords) + " words\n";
  }
  return text;
}

}  // namespace korvix::cli
