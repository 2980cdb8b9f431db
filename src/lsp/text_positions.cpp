#include "lsp/text_positions.h"

#include <algorithm>

namespace korvix::lsp {
namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 for an invalid one.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// The bytes and units of the character at text[at].
void CharacterAt(std::string_view text, size_t at, PositionEncoding encoding, size_t& bytes, int64_t& units) {
  const size_t length = SequenceLength(text, at);
  if (length == 0) {
    bytes = 1;
    units = 1;
    return;
  }
  bytes = length;
  if (encoding == PositionEncoding::Utf8) {
    units = static_cast<int64_t>(length);
  } else {
    units = length == 4 ? 2 : 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int64_t UnitsBefore(std::string_view line, size_t byteOffset, PositionEncoding encoding) {
  byteOffset = std::min(byteOffset, line.size());
  int64_t total = 0;
  size_t at = 0;
  while (at < byteOffset) {
    size_t bytes = 0;
    int64_t units = 0;
    CharacterAt(line, at, encoding, bytes, units);
    at += bytes;
    total += units;
  }
  return total;
}

size_t ByteOffsetOf(std::string_view line, int64_t units, PositionEncoding encoding) {
  size_t at = 0;
  int64_t counted = 0;
  while (at < line.size()) {
    size_t bytes = 0;
    int64_t width = 0;
    CharacterAt(line, at, encoding, bytes, width);
    if (counted + width > units) break;
    counted += width;
    at += bytes;
  }
  return at;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    starts_.push_back(start);
    ends_.push_back(i);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  starts_.push_back(start);
  ends_.push_back(text.size());
}

std::string_view LineIndex::Line(size_t line) const {
  if (line >= starts_.size()) return {};
  return text_.substr(starts_[line], ends_[line] - starts_[line]);
}

size_t LineIndex::Offset(size_t line, size_t byteInLine) const {
  if (line >= starts_.size()) return text_.size();
  return starts_[line] + std::min(byteInLine, ends_[line] - starts_[line]);
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '.' || c == ';'; }

size_t WordEnd(std::string_view line, size_t start) {
  size_t at = start;
  while (at < line.size() && !IsSeparator(line[at])) {
    const char c = line[at];
    ++at;
    if (c == '\'' || c == '"' || c == '\\') {
      while (at < line.size() && line[at] != c) ++at;
      if (at < line.size()) ++at;
    }
  }
  return at;
}

std::vector<LineWord> SplitWords(std::string_view line) {
  std::vector<LineWord> words;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ';') break;
    if (IsSeparator(line[at])) {
      ++at;
      continue;
    }
    LineWord word;
    word.Start = at;
    word.End = WordEnd(line, at);
    for (size_t i = word.Start; i < word.End; ++i) {
      if (line[i] != '"') word.Text += line[i];
    }
    at = word.End;
    words.push_back(std::move(word));
  }
  return words;
}

std::string UriToPath(std::string_view uri) {
  constexpr std::string_view Scheme = "file://";
  if (!uri.starts_with(Scheme)) return {};
  uri.remove_prefix(Scheme.size());
  // An authority ("file://host/path") is dropped; only local files are read.
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  uri.remove_prefix(slash);
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::string PathToUri(std::string_view path) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += Digits[byte >> 4];
      uri += Digits[byte & 15];
    }
  }
  return uri;
}

}  // namespace korvix::lsp
