// EvaluateWord against a plain model of the notation rules, with a few symbols
// in the table. The input is one word.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "lexer/word_evaluation.h"

namespace korvix::fuzzing {
namespace {

struct Expected {
  int32_t Value = 0;
  int Errors = 0;
  std::string LastMessage;  // the last error's text, when there is one
};

struct Symbol {
  const char* Name;
  int32_t Value;
};

// Names as the dispatcher stores them: upper case, any other byte kept.
constexpr Symbol Symbols[] = {{"COUNT", 12}, {"FFH", 255}, {"A_B", -7}, {"\xE9T\xC9", 1000}, {"-5", 5}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Expected ModelEvaluate(std::string_view word) {
  Expected result;
  if (word.empty()) {
    // The implementer's choice for a directive without its value.
    result.Errors = 1;
    result.LastMessage = "missing value";
    return result;
  }
  const char first = word[0];
  const char second = word.size() > 1 ? word[1] : '\0';
  const char last = word.back();
  if (first == '\'') {
    result.Value = word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0;
    return result;
  }
  int radix = 0;
  if (first == '0' && second == 'b') radix = 2;
  else if (first == '0' && second == 'x') radix = 16;
  else if (first == 'B' && second == '\'') radix = 2;
  else if (first == '$') radix = 16;
  else if (first == 'H' && second == '\'') radix = 16;
  else if ((IsDigit(first) || first == '+') && (last == 'H' || last == 'h')) radix = 16;
  else if ((IsDigit(first) || first == '+') && (last == 'B' || last == 'b')) radix = 2;
  else if (IsDigit(first) || first == '+') radix = 10;

  if (radix == 0) {
    std::string upper(word);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    for (const Symbol& symbol : Symbols) {
      if (upper == symbol.Name) {
        result.Value = symbol.Value;
        return result;
      }
    }
    result.Value = UnresolvedValue;
    result.Errors = 1;
    result.LastMessage = "unrecognized word:" + std::string(word);
    return result;
  }

  const std::string_view accepted = radix == 2 ? "+Bb'01" : radix == 10 ? "+Dd'0123456789" : "+$Hhx'0123456789abcdefABCDEF";
  uint64_t value = 0;  // kept modulo 2 to the 32
  for (char c : word) {
    if (accepted.find(c) == std::string_view::npos) {
      ++result.Errors;
      result.LastMessage = std::string("Invalid character:") + c + " in numeric format, expected one of:" +
                           std::string(accepted);
    }
    int digit = -1;
    if (IsDigit(c)) digit = c - '0';
    else if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit >= 0) value = (value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit)) % (1ull << 32);
  }
  result.Value = static_cast<int32_t>(static_cast<uint32_t>(value));
  return result;
}

std::string LastErrorLine(const std::string& listing) {
  constexpr std::string_view Lead = "               ERROR: ";
  size_t end = listing.rfind("\r\n");
  if (end == std::string::npos) return {};
  size_t start = listing.rfind("\r\n", end == 0 ? 0 : end - 1);
  start = start == std::string::npos || start >= end ? 0 : start + 2;
  std::string line = listing.substr(start, end - start);
  return line.starts_with(Lead) ? line.substr(Lead.size()) : std::string();
}

}  // namespace
}  // namespace korvix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvix;
  using namespace korvix::fuzzing;
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  // Words come out of source lines, which never hold a CR or an LF.
  if (word.find_first_of("\r\n") != std::string_view::npos) return 0;

  static RoutineBench bench;
  bench.StartInput();
  int slot = 1;
  for (const Symbol& symbol : Symbols) {
    bench.State->SymbolNames[slot] = symbol.Name;
    bench.State->SymbolValues[slot++] = symbol.Value;
  }
  const int32_t value = EvaluateWord(*bench.State, word);
  const Expected expected = ModelEvaluate(word);
  Require(value == expected.Value, "EvaluateWord gives the value of the notation rules");
  Require(bench.State->ErrorCount == expected.Errors, "EvaluateWord reports each fault once");
  Require(bench.Window.Errors == expected.Errors, "the front end hears of each report");
  Require(AllLinesEndWithCrLf(bench.Listing()), "every listing line ends with CR LF");
  Require(CountErrorLines(bench.Listing()) == expected.Errors, "each report is one ERROR line");
  if (expected.Errors > 0) {
    Require(LastErrorLine(bench.Listing()) == expected.LastMessage, "the report names the fault");
  }
  return 0;
}
