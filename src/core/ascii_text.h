#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Source text is bytes: keywords, mnemonics and symbol names are compared
// after upper-casing the letters a to z only, never through the locale.
namespace korvix {

// Upper-cases the ASCII letters a..z only; every other byte is kept.
std::string UpperCase(std::string_view text);
// The same into out, whose memory is reused; gives out.
const std::string& UpperCaseInto(std::string& out, std::string_view text);
// Upper-cases the letters a..z among the eight bytes of a number at once: a
// byte gets its 0x20 bit cleared where it lies between 'a' and 'z' (bytes of
// 0x80 and up stay as they are). Zero bytes stay zero.
inline uint64_t UpperCasedBytes(uint64_t bytes) {
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t HighBits = 0x8080808080808080u;
  const uint64_t low7 = bytes & ~HighBits;
  const uint64_t atLeastA = low7 + (0x80 - 'a') * Ones;
  const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * Ones;
  const uint64_t lower = atLeastA & ~aboveZ & ~bytes & HighBits;
  return bytes - (lower >> 2);
}

// The Size bytes at text as one number (Size is 4 or 8).
template <size_t Size>
inline uint64_t LoadBytes(const char* text) {
  std::conditional_t<Size == 8, uint64_t, uint32_t> value;
  std::memcpy(&value, text, Size);
  return value;
}

// True when the two texts are equal after upper-casing a..z. Inline: the
// statement dispatcher asks it up to ten times a line, and the length alone
// answers most of them, the first byte most others. The bytes are then
// compared four or eight at a time, the last block overlapping the one
// before it rather than reaching past the text.
inline bool EqualsUpperCased(std::string_view text, std::string_view upperKeyword) {
  const size_t size = text.size();
  if (size != upperKeyword.size()) return false;
  if (size == 0) return true;
  const char* a = text.data();
  const char* b = upperKeyword.data();
  // Most texts that differ differ in their first byte.
  const char first = a[0] >= 'a' && a[0] <= 'z' ? static_cast<char>(a[0] - 'a' + 'A') : a[0];
  if (first != b[0]) return false;
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) {
      if (UpperCasedBytes(LoadBytes<8>(a + i)) != LoadBytes<8>(b + i)) return false;
    }
    return UpperCasedBytes(LoadBytes<8>(a + size - 8)) == LoadBytes<8>(b + size - 8);
  }
  if (size >= 4) {
    return UpperCasedBytes(LoadBytes<4>(a)) == LoadBytes<4>(b) &&
           UpperCasedBytes(LoadBytes<4>(a + size - 4)) == LoadBytes<4>(b + size - 4);
  }
  for (size_t i = 1; i < size; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}
// Which bytes ShowControlBytes writes out as codes besides the control
// bytes: all above 126 (a terminal may show them as anything), or none (a
// window shows UTF-8 as the text it is).
enum class HighBytes { AsCodes, AsTheyAre };

// The text with a tab written "<TAB>" and every control byte (below 32, and
// 127) as its code ("\x1A"), so that a message shows what the line held.
std::string ShowControlBytes(std::string_view text, HighBytes high);

// The decimal form of a value: digits, a leading "-" when negative.
std::string DecimalText(int32_t value);

}  // namespace korvix
