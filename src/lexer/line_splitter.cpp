#include "lexer/line_splitter.h"

namespace korvix {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '.' || c == ';'; }

bool IsQuoteCharacter(char c) { return c == '\'' || c == '"' || c == '\\'; }

}  // namespace

void SplitLine(AssemblerState& state, std::string_view line) {
  for (int slot = 1; slot <= WordSlotCount; ++slot) state.LineWords[slot].clear();

  // The word is built in place in the slot it will occupy, so that the slots
  // keep their capacity from line to line and a stored word is never copied.
  int slot = 1;
  bool wordStarted = false;
  bool inQuote = false;
  char quote = 0;
  for (size_t i = 0; slot <= WordSlotCount; ++i) {
    // Past the last character the line reads as if a ";" followed it, so the
    // end of the line stores the last word like the start of a comment does.
    const bool atEnd = i == line.size();
    const char c = atEnd ? ';' : line[i];
    std::string& word = state.LineWords[slot];
    if (inQuote) {
      // A line that ends inside a quoted stretch keeps its unfinished word.
      if (atEnd) break;
      if (c == quote) inQuote = false;
      if (c != '"') word += c;
    } else if (IsSeparator(c)) {
      if (wordStarted) {
        ++slot;
        wordStarted = false;
      }
      if (c == ';') break;
    } else if (IsQuoteCharacter(c)) {
      inQuote = true;
      quote = c;
      if (c != '"') word += c;
      wordStarted = true;
    } else {
      word += c;
      wordStarted = true;
    }
  }
}

}  // namespace korvix
