// Whole runs on an in-memory file system: the input is a main source file and
// up to three INCLUDE files (see SplitIntoFiles). Each input is assembled
// twice with the same state, and what must hold for every run is checked.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/io_failure.h"
#include "driver/assembler_driver.h"
#include "fuzz_support.h"

namespace korvix::fuzzing {
namespace {

// Enough for every seed many times over, small enough that the two runs of an
// input stay far below the one-second limit under the sanitizers.
constexpr int MaxOpensPerRun = 400;
constexpr size_t MaxSourceBytesPerRun = 200'000;

struct Outcome {
  std::map<std::string, std::string> Files;
  std::string Failure;
  int32_t ErrorCount = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome Run(AssemblerState& state, CountingWindow& window, MemoryFileAccess& memory, BudgetFileAccess& files) {
  window.Errors = 0;
  window.Warnings = 0;
  files.StartRun();
  Outcome outcome;
  try {
    AssembleFile(state);
  } catch (const IoFailure& failure) {
    outcome.Failure = failure.what();
    Require(!outcome.Failure.empty(), "an input/output failure has a text");
  }
  outcome.Files = memory.Files;
  outcome.ErrorCount = state.ErrorCount;
  Require(memory.OpenInputs == 0, "every input file is closed when the run ends");
  Require(window.Errors == state.ErrorCount, "the front end hears of every error that ErrorCount counts");
  return outcome;
}

void CheckRun(const Outcome& outcome, const AssemblerState& state, bool listingCountable) {
  auto listing = outcome.Files.find("prog.lst");
  Require(listing != outcome.Files.end(), "a listing is written");
  Require(AllLinesEndWithCrLf(listing->second), "every listing line ends with CR LF");
  if (listingCountable) {
    Require(CountErrorLines(listing->second) == outcome.ErrorCount,
            "the listing holds one ERROR line for every error counted");
  }
  Require(outcome.Files.count("prog.hex.tmp") == 0, "no temporary HEX file is left behind");

  auto hex = outcome.Files.find("prog.hex");
  const bool shouldWrite = outcome.ErrorCount == 0 && outcome.Failure.empty();
  Require((hex != outcome.Files.end()) == shouldWrite, "a HEX file is written exactly when the run had no error");
  if (hex == outcome.Files.end()) return;
  std::map<int32_t, int32_t> words;
  const std::string problem = HexFileProblem(hex->second, words);
  Require(problem.empty(), problem);
  for (int32_t address = 0; address < WordAddressLimit; ++address) {
    auto found = words.find(address);
    Require((found != words.end()) == state.MemoryUsed[static_cast<size_t>(address)],
            "the HEX file holds exactly the addresses that received a word");
    if (found == words.end()) continue;
    const int32_t word = state.ProgramMemory[static_cast<size_t>(address)];
    Require(found->second == (word < 0 || word > 65535 ? 0 : word), "the HEX file holds the words placed");
  }
  Require(words.empty() || words.rbegin()->first < WordAddressLimit, "the HEX file holds no address beyond 4999");
}

}  // namespace
}  // namespace korvix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvix;
  using namespace korvix::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  MemoryFileAccess memory;
  memory.Files = SplitIntoFiles(input);
  BudgetFileAccess files(memory, MaxOpensPerRun, MaxSourceBytesPerRun);
  CountingWindow window;
  window.FileName = "prog.asm";
  auto state = std::make_unique<AssemblerState>();
  PrepareAssembler(*state, window, files);

  // A source line that starts with "ERROR: " is listed behind fifteen blanks
  // and cannot be told from a diagnostic.
  const bool listingCountable = !HasLineLikeDiagnostic(input);
  const Outcome first = Run(*state, window, memory, files);
  CheckRun(first, *state, listingCountable);
  const Outcome second = Run(*state, window, memory, files);
  Require(second == first, "a second run of the same input gives identical files");
  return 0;
}
