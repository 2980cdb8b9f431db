#include <gtest/gtest.h>

#include "core/assembler_state.h"

#include <algorithm>
#include <string>

namespace korvix {
namespace {

char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes next to the letters in the code table, the letters at both ends of
// the alphabet, a digit and high bytes: where a careless case rule goes wrong.
const std::string Awkward("aAzZ@`[{\x7F\x80\xE1\xC1" "0", 13);

TEST(UpperCasedBytes, ChangesTheLettersAToZAloneAtEveryPlace) {
  for (int code = 0; code < 256; ++code) {
    for (int place = 0; place < 8; ++place) {
      // The other bytes are letters of either case, so that a carry or a
      // borrow from one byte into the next would show.
      uint64_t bytes = 0x617A417A615A7A61u;
      bytes &= ~(uint64_t{0xFF} << (8 * place));
      bytes |= uint64_t(code) << (8 * place);
      uint64_t expected = 0;
      for (int i = 0; i < 8; ++i) {
        const char c = static_cast<char>((bytes >> (8 * i)) & 0xFF);
        expected |= uint64_t(static_cast<unsigned char>(UpperByte(c))) << (8 * i);
      }
      ASSERT_EQ(UpperCasedBytes(bytes), expected) << "code " << code << " at " << place;
    }
  }
}

// Texts of every length up to 20 against upper-case keywords, a difference
// put at every place in turn: in the first byte, in the middle of a block,
// and where the last block overlaps the one before it.
TEST(EqualsUpperCased, AgreesWithAByteByByteCompareAtEveryLengthAndPlace) {
  for (size_t length = 0; length <= 20; ++length) {
    std::string base(length, 'q');
    for (size_t i = 0; i < length; ++i) base[i] = static_cast<char>('a' + (i * 7) % 26);
    std::string upper = base;
    for (char& c : upper) c = UpperByte(c);
    ASSERT_TRUE(EqualsUpperCased(base, upper)) << base;
    ASSERT_TRUE(EqualsUpperCased(upper, upper)) << upper;
    for (size_t place = 0; place < length; ++place) {
      for (const char textByte : Awkward) {
        for (const char keywordByte : Awkward) {
          std::string text = base;
          std::string keyword = upper;
          text[place] = textByte;
          keyword[place] = keywordByte;
          const bool expected = UpperByte(textByte) == keywordByte;
          ASSERT_EQ(EqualsUpperCased(text, keyword), expected)
              << "length " << length << ", place " << place << ": " << int(textByte) << " / " << int(keywordByte);
        }
      }
    }
  }
}

// Every length to 20, each awkward byte at every place: only a..z change.
TEST(UpperCase, ChangesTheLettersAToZAloneAtEveryLengthAndPlace) {
  std::string out = "reused";
  for (size_t length = 0; length <= 20; ++length) {
    for (size_t place = 0; place < std::max<size_t>(length, 1); ++place) {
      for (const char byte : Awkward) {
        std::string text(length, 'm');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i % 2 ? 'a' : 'A') + (i * 5) % 26);
        if (length > 0) text[place] = byte;
        std::string expected = text;
        for (char& c : expected) c = UpperByte(c);
        ASSERT_EQ(UpperCaseInto(out, text), expected) << "length " << length << ", place " << place;
        ASSERT_EQ(UpperCase(text), expected);
      }
    }
  }
}

TEST(UpperCase, ATextWithinTheOutputItselfIsCopiedFirst) {
  std::string out = "abcdefghijkl";
  EXPECT_EQ(UpperCaseInto(out, std::string_view(out).substr(2)), "CDEFGHIJKL");
  out = "label";
  EXPECT_EQ(UpperCaseInto(out, out), "LABEL");
}

TEST(EqualsUpperCased, TextsOfDifferentLengthsDiffer) {
  EXPECT_FALSE(EqualsUpperCased("EQU", "EQUAL"));
  EXPECT_FALSE(EqualsUpperCased("", "A"));
  EXPECT_FALSE(EqualsUpperCased("list", "LIS"));
  EXPECT_TRUE(EqualsUpperCased("", ""));
}

}  // namespace
}  // namespace korvix
