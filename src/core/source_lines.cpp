#include "core/source_lines.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvix {
namespace {

constexpr char EndOfText = '\x1a';

// The first CR or LF in [from, to), or to. Source lines are short, so this
// runs once for every few dozen bytes: sixteen bytes are compared at a time
// where the processor can, without the cost of calling a library search.
const char* FindLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Thirty-two bytes a step where there are: most lines end in the first
  // or second step.
  while (to - from >= 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const unsigned lowEnds = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, cr), _mm_cmpeq_epi8(low, lf))));
    const unsigned highEnds = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, cr), _mm_cmpeq_epi8(high, lf))));
    const unsigned ends = lowEnds | (highEnds << 16);
    if (ends != 0) return from + __builtin_ctz(ends);
    from += 32;
  }
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (ends != 0) return from + __builtin_ctz(static_cast<unsigned>(ends));
    from += 16;
  }
#endif
  while (from < to && *from != '\r' && *from != '\n') ++from;
  return from;
}

}  // namespace

void SourceBuffer::Grow(size_t size, size_t keep) {
  std::unique_ptr<char[]> grown(new char[size]);
  if (keep > 0) std::memcpy(grown.get(), data_.get(), keep);
  data_ = std::move(grown);
  size_ = size;
}

SourceLineReader::SourceLineReader(InputFile& file, SourceBuffer& buffer, size_t blockSize, size_t maxLineLength)
    : file_(file), buffer_(buffer), blockSize_(std::max<size_t>(blockSize, 1)), maxLineLength_(maxLineLength) {}

bool SourceLineReader::Next(std::string_view& line) {
  for (;;) {
    const char* data = buffer_.Data();
    const size_t end = static_cast<size_t>(FindLineEnd(data + scanned_, data + filled_) - data);
    if (end < filled_) {
      // Whether a CR is followed by an LF is known only once the next byte is.
      if (data[end] == '\r' && end + 1 == filled_ && !ended_) {
        scanned_ = end;
        ReadBlock();
        continue;
      }
      line = std::string_view(data + start_, end - start_);
      start_ = end + 1;
      if (data[end] == '\r' && start_ < filled_ && data[start_] == '\n') ++start_;
      scanned_ = start_;
      return true;
    }
    if (ended_) {
      // The last line may end without a line end.
      if (start_ == filled_) return false;
      line = std::string_view(data + start_, filled_ - start_);
      start_ = scanned_ = filled_;
      return true;
    }
    scanned_ = filled_;
    ReadBlock();
  }
}

void SourceLineReader::ReadBlock() {
  // The unfinished line moves to the front; the lines before it are done.
  if (start_ > 0) {
    std::memmove(buffer_.Data(), buffer_.Data() + start_, filled_ - start_);
    filled_ -= start_;
    scanned_ -= start_;
    start_ = 0;
  }
  // The unfinished line has no line end in its first scanned_ bytes.
  if (scanned_ > maxLineLength_) throw SourceLineTooLong{};
  // The buffer grows only when a long line leaves less than half a block
  // free, so that it stays small, and always by doubling, so that a line of
  // any length costs time in proportion to it.
  if (buffer_.Size() - filled_ < (blockSize_ + 1) / 2 || buffer_.Size() == 0) {
    buffer_.Grow(std::max(2 * buffer_.Size(), filled_ + blockSize_), filled_);
  }
  // The line's length is checked here only, not for every line found: no
  // more is read than a line may hold and one byte after it, so a line end
  // found is never farther than that from the line's start.
  const size_t lineRoom = maxLineLength_ - scanned_;
  const size_t wanted = lineRoom < blockSize_ ? lineRoom + 1 : blockSize_;
  char* free = buffer_.Data() + filled_;
  size_t got = file_.Read(free, std::min(wanted, buffer_.Size() - filled_));
  if (got == 0) {
    ended_ = true;
    return;
  }
  // Nothing after character 26 belongs to the text, so no more is read.
  if (const void* stop = std::memchr(free, EndOfText, got); stop != nullptr) {
    got = static_cast<size_t>(static_cast<const char*>(stop) - free);
    ended_ = true;
  }
  filled_ += got;
}

}  // namespace korvix
