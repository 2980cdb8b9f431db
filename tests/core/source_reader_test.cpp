#include <gtest/gtest.h>

#include "core/source_reader.h"

namespace korvix {
namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachSourceLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ForEachSourceLine, CutsLinesAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\x1a", {}},
      {"A", {"A"}},
      {"A\r", {"A"}},
      {"A\r\n", {"A"}},
      {"A\n", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"\r\n", {""}},
      {"\r\r", {"", ""}},
      {"\n\n", {"", ""}},
      {"A\n\rB", {"A", "", "B"}},    // LF then CR: two line ends
      {"A\r\n\nB", {"A", "", "B"}},  // only the LF directly after a CR joins it
      {"A\x1a" "B\r\nC", {"A"}},     // nothing after character 26 is read
      {"A\r\nB\x1a", {"A", "B"}},
      {std::string("A\0B", 3), {std::string("A\0B", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace korvix
