#include "core/assembler_state.h"

#include <charconv>

namespace korvix {

AssemblerState::AssemblerState() {
  SymbolNames.fill(std::string(FreeSymbolSlot));
  ConditionFlags.fill(true);
}

std::string UpperCase(std::string_view text) {
  std::string result;
  UpperCaseInto(result, text);
  return result;
}

const std::string& UpperCaseInto(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string DecimalText(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace korvix
