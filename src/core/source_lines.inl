#pragma once

namespace korvix {

template <typename Handler>
void ForEachSourceLine(std::string_view text, Handler&& lineHandler) {
  size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lineHandler(text.substr(start));
      return;
    }
    lineHandler(text.substr(start, stop - start));
    start = stop + 1;
    if (text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

}  // namespace korvix
