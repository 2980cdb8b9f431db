#include "lexer/line_splitter.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The two scans below look at sixteen bytes at a time where the processor
// can: words and runs of blanks are mostly a few bytes to a dozen long, so a
// scan ends in its first block, and the branch that ends it is foreseen
// instead of missed once a word. Blocks never reach past the line.
#if defined(__SSE2__)
// A bit for each of the sixteen bytes at p that is one of the characters.
template <char... Characters>
unsigned BytesEqualToAny(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i any = _mm_setzero_si128();
  ((any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Characters)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(any));
}
#endif

// The position of the first byte from i on that is not a word byte.
size_t WordEnd(std::string_view line, size_t i) {
#if defined(__SSE2__)
  while (i + 16 <= line.size()) {
    const unsigned ends = BytesEqualToAny<' ', ',', '.', ';', '\'', '"', '\\'>(line.data() + i);
    if (ends != 0) return i + static_cast<size_t>(__builtin_ctz(ends));
    i += 16;
  }
#endif
  while (i < line.size() && KindOf(line[i]) == WordByte) ++i;
  return i;
}

// The position of the first byte from i on that is not a blank, comma or full stop.
size_t SeparatorRunEnd(std::string_view line, size_t i) {
#if defined(__SSE2__)
  while (i + 16 <= line.size()) {
    const unsigned others = ~BytesEqualToAny<' ', ',', '.'>(line.data() + i) & 0xFFFFu;
    if (others != 0) return i + static_cast<size_t>(__builtin_ctz(others));
    i += 16;
  }
#endif
  while (i < line.size() && KindOf(line[i]) == SeparatorByte) ++i;
  return i;
}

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
      i = SeparatorRunEnd(line, i + 1);
    } else if (IsQuoteCharacter(c)) {
      wordStarted = true;
      i = AppendQuotedStretch(word, line, i);
      // A line that ends inside a quoted stretch keeps its unfinished word.
      if (i == std::string_view::npos) break;
    } else {
      const size_t start = i;
      i = WordEnd(line, i);
      word.append(line.data() + start, i - start);
      wordStarted = true;
    }
  }
  // The scan stopped at or before this slot; the ones above were emptied.
  state.WordSlotsInUse = std::min(slot, WordSlotCount);
}

bool FirstWordMayBeginWith(std::string_view line, std::string_view upperLetters) {
  const size_t start = SeparatorRunEnd(line, 0);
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
