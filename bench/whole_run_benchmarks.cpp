#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_support.h"
#include "driver/assembler_driver.h"

namespace korvix::bench {
namespace {

// One whole run, listing and HEX file included, on an in-memory file system:
// the cost of the core without the disk and without process start.
void BM_AssembleInMemory(benchmark::State& timer, std::string_view workload) {
  RoutineState bench;
  const std::string source = ReadWorkload(workload);
  if (source.empty()) {
    timer.SkipWithError("workload missing: build the korvix_bench_workloads target");
    return;
  }
  bench.Window.FileName = "prog.asm";
  bench.Files.Files["prog.asm"] = source;
  int64_t lines = 0;
  for (auto _ : timer) {
    AssembleFile(*bench.State);
    lines = bench.State->LineCount;
  }
  if (bench.State->ErrorCount != 0 || bench.Files.Files.count("prog.hex") == 0) {
    timer.SkipWithError("the workload did not assemble without errors");
    return;
  }
  timer.SetItemsProcessed(timer.iterations() * lines);
  timer.SetBytesProcessed(static_cast<int64_t>(timer.iterations() * source.size()));
}
BENCHMARK_CAPTURE(BM_AssembleInMemory, full2048_sym1900, "full2048_sym1900")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AssembleInMemory, lines10000_sym0, "lines10000_sym0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AssembleInMemory, lines10000_sym20, "lines10000_sym20")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AssembleInMemory, lines10000_sym1900, "lines10000_sym1900")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AssembleInMemory, lines100000_sym20, "lines100000_sym20")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvix::bench
