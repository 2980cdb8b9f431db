#include "cli/command_line_run.h"

#include <array>
#include <memory>

#include "cli/dependency_rule.h"
#include "cli/diagnostic_printer.h"
#include "cli/include_search_file_access.h"
#include "cli/run_summary.h"
#include "core/assembler_driver.h"
#include "core/io_failure.h"
#include "statements/instruction_table.h"

namespace korvix::cli {
namespace {

// The window operations for a terminal: the "dialog" holds the path given on
// the command line, and diagnostics are printed the moment they arise.
class TerminalWindow : public WindowOperations {
 public:
  TerminalWindow(std::string source, DiagnosticPrinter& printer) : source_(std::move(source)), printer_(printer) {}

  std::string DialogFileName() override { return source_; }
  void SetLabelText(Label label, std::string_view text) override { labels_[static_cast<size_t>(label)] = text; }
  // A terminal shows no running count: the summary takes the final count
  // from the state, so the text of the label is not made for every line.
  void SetLineCount(int32_t /*count*/) override {}
  void ReportDiagnostic(const Diagnostic& diagnostic) override { printer_.Print(diagnostic); }

  const std::string& LabelText(Label label) const { return labels_[static_cast<size_t>(label)]; }

 private:
  std::string source_;
  DiagnosticPrinter& printer_;
  std::array<std::string, 6> labels_;
};

// Writes the rule only once the run is over, so that it names every file
// the run read.
void WriteDependencies(const CommandLineOptions& options, const AssemblerState& state,
                       const IncludeSearchFileAccess& files, FileAccess& disk, std::ostream& out) {
  if (options.DependencyFile.empty() && !options.DependenciesToStandardOutput) return;
  const std::string baseName = OutputBaseName(options.Source);
  const std::string rule = MakeDependencyRule({state.ListFileName, baseName + ".hex"}, files.FilesRead());
  if (options.DependenciesToStandardOutput) out << rule;
  if (options.DependencyFile.empty()) return;
  auto file = disk.Create(options.DependencyFile);
  file->Write(rule);
  file->Close();
}

}  // namespace

int RunCommandLine(const CommandLineOptions& options, bool color, std::ostream& out, std::ostream& err) {
  DiagnosticPrinter printer(err, PrinterSettings{color, options.HideWarnings, options.WarningsAsErrors});
  TerminalWindow window(options.Source, printer);
  DiskFileAccess disk;
  IncludeSearchFileAccess files(disk, options.Source, options.IncludeFolders);
  auto state = std::make_unique<AssemblerState>();
  state->Window = &window;
  state->Files = &files;
  state->PredefinedSymbols = options.PredefinedSymbols;
  InitInstructionTable(*state);
  try {
    AssembleFile(*state);
    WriteDependencies(options, *state, files, disk, out);
  } catch (const IoFailure& failure) {
    printer.PrintProgramError(failure.what());
    return ExitFailure;
  }

  // With -w the warnings were not shown, so they cannot fail the run either.
  const bool warningsFail = options.WarningsAsErrors && !options.HideWarnings && state->WarningCount > 0;
  if (!options.Quiet && !options.DependenciesToStandardOutput) {
    RunOutcome outcome;
    outcome.Source = options.Source;
    outcome.ListFile = state->ListFileName;
    outcome.HexFile = window.LabelText(Label::HexFile);
    outcome.LineCount = state->LineCount;
    outcome.ErrorCount = state->ErrorCount;
    outcome.WarningCount = state->WarningCount;
    outcome.Memory = CountMemoryUsed(*state);
    out << FormatSummary(outcome);
  }
  out.flush();
  if (state->ErrorCount != 0 || warningsFail) return ExitAssemblyErrors;
  return ExitCompleted;
}

}  // namespace korvix::cli
