#pragma once

#include <string>
#include <string_view>

namespace korvix {

// Source text is bytes; JSON and the editors want UTF-8. A valid UTF-8
// sequence passes as it is; each byte of an invalid one becomes the
// character of the same number (as Latin-1 reads it), so that two different
// names never become one, and the result is always valid UTF-8.
std::string ToUtf8(std::string_view bytes);

}  // namespace korvix
