#include "core/assembler_state.h"

#include <charconv>

namespace korvix {

AssemblerState::AssemblerState() {
  SymbolNames.fill(FreeSymbolSlot);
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

bool EqualsUpperCased(std::string_view text, std::string_view upperKeyword) {
  if (text.size() != upperKeyword.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperKeyword[i]) return false;
  }
  return true;
}

std::string DecimalText(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace korvix
