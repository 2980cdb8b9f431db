// SplitLine against a plain model of the splitting rules, on any bytes.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "lexer/line_splitter.h"

namespace korvix::fuzzing {
namespace {

using Words = std::array<std::string, WordSlotCount + 1>;

// The rules as written: the line gets a ";" appended, a separator outside a
// quoted stretch ends a started word, a quote character opens a stretch that
// only the same character closes, the double quote never enters a word. A
// line that ends inside a stretch keeps its unfinished word, without the ";".
// The scan ends after wordLimit words.
Words ModelSplit(std::string_view line, int wordLimit) {
  Words words;
  const std::string text = std::string(line) + ";";
  int slot = 1;
  std::string word;
  bool started = false;
  bool inQuote = false;
  char quote = 0;
  for (size_t i = 0; i < text.size() && slot <= wordLimit; ++i) {
    const char c = text[i];
    if (inQuote) {
      if (i == line.size()) {
        words[slot] = word;
        break;
      }
      if (c == quote) inQuote = false;
      if (c != '"') word += c;
      continue;
    }
    if (c == ' ' || c == ',' || c == '.' || c == ';') {
      if (started) {
        words[slot++] = word;
        word.clear();
        started = false;
      }
      if (c == ';') break;
      continue;
    }
    if (c == '\'' || c == '"' || c == '\\') {
      inQuote = true;
      quote = c;
    }
    if (c != '"') word += c;
    started = true;
  }
  return words;
}

}  // namespace
}  // namespace korvix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvix;
  using namespace korvix::fuzzing;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  static RoutineBench bench;
  bench.StartInput();
  // All 40 words, and the two or none that a line in a skipped region needs.
  for (const int wordLimit : {WordSlotCount, 2, 0}) {
    // Words of an earlier line must not show through.
    for (int slot = 1; slot <= WordSlotCount; ++slot) bench.State->LineWords[slot] = "stale";
    bench.State->WordSlotsInUse = WordSlotCount;
    if (wordLimit == WordSlotCount) {
      SplitLine(*bench.State, line);
    } else {
      SplitLine(*bench.State, line, wordLimit);
    }
    const Words expected = ModelSplit(line, wordLimit);
    for (int slot = 1; slot <= WordSlotCount; ++slot) {
      Require(bench.State->LineWords[slot] == expected[slot], "SplitLine fills the slots as the rules say");
      Require(slot <= bench.State->WordSlotsInUse || bench.State->LineWords[slot].empty(),
              "every slot above WordSlotsInUse is empty");
    }
  }
  // Skipped regions look at the first character of the first word only.
  if (!FirstWordMayBeginWith(line, "IE")) {
    SplitLine(*bench.State, line);
    const std::string& first = bench.State->LineWords[1];
    const bool beginsWithLetter = !first.empty() && std::string_view("IEie").find(first[0]) != std::string_view::npos;
    Require(!beginsWithLetter, "FirstWordMayBeginWith gives false only when slot 1 begins otherwise");
  }
  Require(bench.State->ErrorCount == 0 && bench.Listing().empty(), "the splitter reports nothing");
  return 0;
}
