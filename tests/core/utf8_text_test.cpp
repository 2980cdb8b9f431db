#include <gtest/gtest.h>

#include <string>

#include "core/utf8_text.h"

namespace korvix {
namespace {

// Valid UTF-8 passes unchanged; every byte of an invalid sequence becomes the
// two-byte form of the character of its number (FF is C3 BF, 80 is C2 80).
TEST(ToUtf8, PassesValidTextAndGivesEachInvalidByteItsOwnCharacter) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"LOOP", "LOOP"},
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                        // é
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                      // €
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},              // a four-byte character
      {"\xFF", "\xC3\xBF"},                                  // never valid
      {"A\x80" "B", "A\xC2\x80" "B"},                        // a lone continuation byte
      {"\xC3", "\xC3\x83"},                                  // a sequence cut at the end
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // an overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},          // a surrogate half
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // beyond U+10FFFF
      {"\xE2\x82" "A", "\xC3\xA2\xC2\x82" "A"},              // a sequence broken off
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.bytes), c.text) << c.bytes;
  // Names that differ in their invalid bytes stay different.
  EXPECT_NE(ToUtf8("A\xFF"), ToUtf8("A\xFE"));
}

}  // namespace
}  // namespace korvix
