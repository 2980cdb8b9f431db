#include <array>
#include <iostream>
#include <string>

#include "core/assembler_driver.h"
#include "core/io_failure.h"
#include "statements/instruction_table.h"

namespace {

// The window operations for a terminal: the "dialog" holds the path given on
// the command line, and the labels are kept for the summary.
class TerminalWindow : public korvix::WindowOperations {
 public:
  explicit TerminalWindow(std::string source) : source_(std::move(source)) {}
  std::string DialogFileName() override { return source_; }
  void SetLabelText(korvix::Label label, std::string_view text) override {
    labels_[static_cast<size_t>(label)] = text;
  }
  const std::string& LabelText(korvix::Label label) const { return labels_[static_cast<size_t>(label)]; }

 private:
  std::string source_;
  std::array<std::string, 6> labels_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvix-asm SOURCE\n";
    return 2;
  }
  TerminalWindow window(argv[1]);
  korvix::DiskFileAccess files;
  auto state = std::make_unique<korvix::AssemblerState>();
  state->Window = &window;
  state->Files = &files;
  korvix::InitInstructionTable(*state);
  try {
    korvix::AssembleFile(*state);
  } catch (const korvix::IoFailure& failure) {
    std::cerr << "korvix-asm: " << failure.what() << "\n";
    return 2;
  }
  std::cout << "listing: " << window.LabelText(korvix::Label::ListFile) << "\n";
  if (state->ErrorCount != 0) {
    std::cout << state->ErrorCount << " error(s) found\n";
    return 1;
  }
  std::cout << "hex file: " << window.LabelText(korvix::Label::HexFile) << "\n";
  return 0;
}
