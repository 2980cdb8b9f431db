#pragma once

namespace korvix {

template <typename Handler>
void ForEachSourceLine(std::string_view text, Handler&& lineHandler) {
  size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  const char* const data = text.data();
  const size_t size = text.size();
  size_t start = 0;
  while (start < size) {
    size_t stop = start;
    while (stop < size && data[stop] != '\r' && data[stop] != '\n') ++stop;
    lineHandler(text.substr(start, stop - start));
    if (stop == size) return;
    start = stop + 1;
    if (data[stop] == '\r' && start < size && data[start] == '\n') ++start;
  }
}

}  // namespace korvix
