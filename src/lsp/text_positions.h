#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvix::lsp {

// How the client counts the characters of a line.
enum class PositionEncoding { Utf8, Utf16 };

// The code units of the first byteOffset bytes of a line. A byte that is
// not part of a valid UTF-8 sequence counts as one unit.
int64_t UnitsBefore(std::string_view line, size_t byteOffset, PositionEncoding encoding);
// The byte offset in the line that so many units reach (the end of the line
// at most; a unit inside a character gives the start of that character).
size_t ByteOffsetOf(std::string_view line, int64_t units, PositionEncoding encoding);

// The lines of a text as the assembler cuts them (at CR, CR LF or LF), without their ends.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // Line from 0; an empty view beyond the last.
  std::string_view Line(size_t line) const;
  // The byte offset in the text of a line and byte in it (clamped to the text).
  size_t Offset(size_t line, size_t byteInLine) const;
  size_t Count() const { return starts_.size(); }

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
  std::vector<size_t> ends_;
};

// One word of a line as the line splitter cuts it: separators are blank,
// comma, period and semicolon (which starts a comment); a quote (' " \)
// opens a stretch that only the same character closes.
struct LineWord {
  size_t Start = 0;  // byte offsets in the line
  size_t End = 0;
  std::string Text;  // as the assembler reads it: double quotes dropped
};
std::vector<LineWord> SplitWords(std::string_view line);
// The end of the word that starts at byte offset start.
size_t WordEnd(std::string_view line, size_t start);
bool IsSeparator(char c);

// file: URIs and paths. A URI of another scheme gives an empty path.
std::string UriToPath(std::string_view uri);
std::string PathToUri(std::string_view path);

}  // namespace korvix::lsp
