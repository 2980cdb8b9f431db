#include <gtest/gtest.h>

#include "core/listing_lines.h"

namespace korvix {
namespace {

TEST(FormatHexWord, GivesFourUpperCaseDigitsOrZeros) {
  struct Case {
    int32_t value;
    const char* expected;
  };
  const Case cases[] = {{0, "0000"},     {10, "000A"},   {2047, "07FF"}, {3077, "0C05"},
                        {65535, "FFFF"}, {65536, "0000"}, {70000, "0000"}, {-1, "0000"},
                        {INT32_MIN, "0000"}, {INT32_MAX, "0000"}};
  for (const Case& c : cases) EXPECT_EQ(FormatHexWord(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace korvix
