#include "lexer/line_splitter.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvix {
namespace {

// What each byte is to the splitter, looked up once per byte in the inner
// loops instead of compared with seven characters.
enum ByteKind : uint8_t { WordByte, SeparatorByte, CommentByte, QuoteByte };

constexpr std::array<ByteKind, 256> ByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  kinds[' '] = kinds[','] = kinds['.'] = SeparatorByte;
  kinds[';'] = CommentByte;
  kinds['\''] = kinds['"'] = kinds['\\'] = QuoteByte;
  return kinds;
}();

ByteKind KindOf(char c) { return ByteKinds[static_cast<unsigned char>(c)]; }

bool IsSeparator(char c) { return KindOf(c) == SeparatorByte || KindOf(c) == CommentByte; }

bool IsQuoteCharacter(char c) { return KindOf(c) == QuoteByte; }

// Appends the quoted stretch that opens at line[open] to the word, without
// its double quotes. Gives the position after the closing character, or
// npos when the line ends inside the stretch.
size_t AppendQuotedStretch(std::string& word, std::string_view line, size_t open) {
  const char quote = line[open];
  if (quote != '"') word += quote;
  size_t runStart = open + 1;
  for (size_t i = runStart; i < line.size(); ++i) {
    const char c = line[i];
    if (c != quote && c != '"') continue;
    word.append(line.substr(runStart, i - runStart));
    runStart = i + 1;
    if (c == quote) {
      if (c != '"') word += c;
      return i + 1;
    }
  }
  word.append(line.substr(runStart));
  return std::string_view::npos;
}

// The translation of an alternative mnemonic writes slots 1..3 whatever the
// line held, without raising WordSlotsInUse.
constexpr int RewrittenWordSlots = 3;

void ClearWordSlots(AssemblerState& state) {
  const int last = std::max(state.WordSlotsInUse, RewrittenWordSlots);
  for (int slot = 1; slot <= last; ++slot) state.LineWords[slot].clear();
}

}  // namespace

void SplitLine(AssemblerState& state, std::string_view line, int wordLimit) {
  if (wordLimit > WordSlotCount) wordLimit = WordSlotCount;
  ClearWordSlots(state);

  // The word is built in place in the slot it will occupy, so that the slots
  // keep their capacity from line to line and a stored word is never copied.
  int slot = 1;
  bool wordStarted = false;
  size_t i = 0;
  while (slot <= wordLimit) {
    // The end of the line ends the last word as a comment would.
    const char c = i < line.size() ? line[i] : ';';
    std::string& word = state.LineWords[slot];
    if (IsSeparator(c)) {
      if (wordStarted) {
        ++slot;
        wordStarted = false;
      }
      if (c == ';') break;
      // The separators after the first one of a run change nothing.
      do {
        ++i;
      } while (i < line.size() && KindOf(line[i]) == SeparatorByte);
    } else if (IsQuoteCharacter(c)) {
      wordStarted = true;
      i = AppendQuotedStretch(word, line, i);
      // A line that ends inside a quoted stretch keeps its unfinished word.
      if (i == std::string_view::npos) break;
    } else {
      const size_t start = i;
      while (i < line.size() && KindOf(line[i]) == WordByte) ++i;
      word.append(line.substr(start, i - start));
      wordStarted = true;
    }
  }
  // The scan stopped at or before this slot; the ones above were emptied.
  state.WordSlotsInUse = std::min(slot, WordSlotCount);
}

bool FirstWordMayBeginWith(std::string_view line, std::string_view upperLetters) {
  size_t start = 0;
  while (start < line.size() && KindOf(line[start]) == SeparatorByte) ++start;
  if (start == line.size()) return false;
  const char first = line[start];
  switch (KindOf(first)) {
    case CommentByte: return false;
    case QuoteByte: return true;
    default: break;
  }
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  // A loop rather than find: the list is one or two letters, and find would
  // call memchr for every skipped line.
  for (const char letter : upperLetters) {
    if (letter == upper) return true;
  }
  return false;
}

}  // namespace korvix
