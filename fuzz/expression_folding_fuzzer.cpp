// FoldExpressions on word slots cut from the input at each blank (two blanks
// in a row leave an empty slot, as an empty double-quoted stretch would).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lexer/expression_folding.h"

namespace korvix::fuzzing {
namespace {

bool IsOperator(const std::string& word) { return word == "&" || word == "|" || word == "+" || word == "-"; }
bool IsParenthesis(const std::string& word) { return word == "(" || word == ")"; }
bool IsOperand(const std::string& word) { return !word.empty() && !IsParenthesis(word); }

// A triple that the folding would still turn into one word.
bool Foldable(const std::string& left, const std::string& middle, const std::string& right) {
  if (IsOperator(middle)) return IsOperand(left) && IsOperand(right);
  return left == "(" && right == ")" && !IsParenthesis(middle);
}

}  // namespace
}  // namespace korvix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvix;
  using namespace korvix::fuzzing;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.find_first_of("\r\n") != std::string_view::npos) return 0;

  static RoutineBench bench;
  bench.StartInput();
  auto& words = bench.State->LineWords;
  std::vector<std::string> before;
  bool hasOperatorOrParenthesis = false;
  for (int slot = 1; slot <= WordSlotCount && !input.empty(); ++slot) {
    const size_t blank = input.find(' ');
    words[slot] = std::string(input.substr(0, blank));
    input.remove_prefix(blank == std::string_view::npos ? input.size() : blank + 1);
    if (words[slot].empty()) continue;
    before.push_back(words[slot]);
    hasOperatorOrParenthesis |= IsOperator(words[slot]) || IsParenthesis(words[slot]);
  }

  FoldExpressions(*bench.State);

  int filled = 0;
  while (filled < WordSlotCount && !words[filled + 1].empty()) ++filled;
  for (int slot = filled + 1; slot <= WordSlotCount; ++slot) {
    Require(words[slot].empty(), "the words are compacted into slots 1 to n");
  }
  const auto count = static_cast<int>(before.size());
  Require(filled <= count && (count - filled) % 2 == 0, "every fold turns three words into one");
  for (int k = 1; k + 2 <= WordSlotCount; ++k) {
    Require(!Foldable(words[k], words[k + 1], words[k + 2]), "the folding goes on until nothing can be folded");
  }
  if (!hasOperatorOrParenthesis) {
    for (int slot = 1; slot <= filled; ++slot) {
      Require(words[slot] == before[static_cast<size_t>(slot - 1)], "without operators only compaction happens");
    }
    Require(filled == count && bench.State->ErrorCount == 0, "without operators nothing is evaluated");
  }
  Require(bench.Window.Errors == bench.State->ErrorCount, "the front end hears of each report");
  Require(AllLinesEndWithCrLf(bench.Listing()), "every listing line ends with CR LF");
  Require(CountErrorLines(bench.Listing()) == bench.State->ErrorCount, "each report is one ERROR line");
  return 0;
}
