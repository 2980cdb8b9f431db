#include "core/ascii_text.h"

#include <charconv>

namespace korvix {

std::string UpperCase(std::string_view text) {
  std::string result;
  UpperCaseInto(result, text);
  return result;
}

const std::string& UpperCaseInto(std::string& out, std::string_view text) {
  out.assign(text);
  // Eight bytes at a time, the last block overlapping the one before it;
  // upper-casing a byte twice changes nothing.
  char* bytes = out.data();
  const size_t size = out.size();
  if (size >= 8) {
    const auto upperCaseBlock = [bytes](size_t at) {
      const uint64_t block = UpperCasedBytes(LoadBytes<8>(bytes + at));
      std::memcpy(bytes + at, &block, 8);
    };
    for (size_t at = 0; at + 8 < size; at += 8) upperCaseBlock(at);
    upperCaseBlock(size - 8);
    return out;
  }
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<char>(bytes[i] - 'a' + 'A');
  }
  return out;
}

std::string DecimalText(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

std::string ShowControlBytes(std::string_view text, HighBytes high) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      shown += "<TAB>";
    } else if (byte < 32 || byte == 127 || (byte > 127 && high == HighBytes::AsCodes)) {
      shown += "\\x";
      shown += Digits[byte >> 4];
      shown += Digits[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace korvix
