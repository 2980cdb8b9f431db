#include "core/listing_lines.h"

#include <cstring>

namespace korvix {

void PutHexWord(char* out, int32_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  const uint32_t word = value < 0 || value > 65535 ? 0u : static_cast<uint32_t>(value);
  out[0] = Digits[word >> 12];
  out[1] = Digits[(word >> 8) & 15];
  out[2] = Digits[(word >> 4) & 15];
  out[3] = Digits[word & 15];
}


std::string FormatHexWord(int32_t value) {
  std::string text(4, '0');
  PutHexWord(text.data(), value);
  return text;
}

void SetWordListingPrefix(AssemblerState& state, int32_t address, int32_t word) {
  // Written over the 15 characters the string already has: this runs for
  // every instruction, and building it from pieces allocated each time.
  ClearListingPrefix(state);
  std::string& prefix = state.ListingPrefix;
  PutHexWord(prefix.data(), address);
  prefix[4] = ':';
  PutHexWord(prefix.data() + 5, word);
}

void ClearListingPrefix(AssemblerState& state) {
  std::string& prefix = state.ListingPrefix;
  if (prefix.size() == ListingPrefixWidth) {
    std::memcpy(prefix.data(), BlankListingPrefix, ListingPrefixWidth);
  } else {
    prefix.assign(BlankListingPrefix);
  }
}

void WriteListingLine(AssemblerState& state, std::string_view text) { WriteListingLine(state, text, {}); }

void WriteListingLine(AssemblerState& state, std::string_view first, std::string_view second) {
  state.ListFile->WriteLine(first, second);
  ++state.ListingLinesWritten;
}

}  // namespace korvix
