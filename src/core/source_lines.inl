#pragma once

#include <algorithm>
#include <cstring>

namespace korvix {

template <typename Handler>
void ForEachSourceLine(std::string_view text, Handler&& lineHandler) {
  size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  const char* const data = text.data();
  const size_t size = text.size();
  // The next carriage return and the next line feed, each found with one
  // fast search and looked for again only once the lines have passed it.
  auto next = [data, size](char c, size_t from) {
    const void* found = from < size ? std::memchr(data + from, c, size - from) : nullptr;
    return found == nullptr ? size : static_cast<size_t>(static_cast<const char*>(found) - data);
  };
  size_t nextCr = next('\r', 0);
  size_t nextLf = next('\n', 0);
  size_t start = 0;
  while (start < size) {
    if (nextCr < start) nextCr = next('\r', start);
    if (nextLf < start) nextLf = next('\n', start);
    const size_t stop = std::min(nextCr, nextLf);
    lineHandler(text.substr(start, stop - start));
    if (stop == size) return;
    start = stop + 1;
    if (data[stop] == '\r' && start < size && data[start] == '\n') ++start;
  }
}

}  // namespace korvix
