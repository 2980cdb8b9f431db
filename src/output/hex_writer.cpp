#include "output/hex_writer.h"

#include <string>

#include "output/listing.h"

namespace korvix {
namespace {

constexpr int WordsPerRecord = 8;

// A data record: ':' count address type data checksum. Each word goes out as
// its low byte, then its high byte; the checksum makes all bytes of the record
// (count, both address bytes, type, data) add up to 0 modulo 256.
void WriteRecord(AssemblerState& state, int32_t firstAddress, const int32_t* words, int count) {
  int32_t byteCount = 2 * count;
  std::string address = FormatHexWord(2 * firstAddress);
  int32_t sum = byteCount + (2 * firstAddress) / 256 + (2 * firstAddress) % 256;
  std::string record = ":";
  record += FormatHexWord(byteCount).substr(2);
  record += address;
  record += "00";
  for (int i = 0; i < count; ++i) {
    std::string digits = FormatHexWord(words[i]);
    record += digits.substr(2, 2);
    record += digits.substr(0, 2);
    int32_t shown = (words[i] < 0 || words[i] > 65535) ? 0 : words[i];
    sum += shown % 256 + shown / 256;
  }
  record += FormatHexWord((256 - sum % 256) % 256).substr(2);
  record += "\r\n";
  state.HexFile->Write(record);
}

}  // namespace

void WriteHexFile(AssemblerState& state) {
  int32_t buffer[WordsPerRecord];
  int count = 0;
  int32_t firstAddress = 0;
  for (int32_t address = 0; address < HexScanLimit; ++address) {
    bool used = state.MemoryUsed[static_cast<size_t>(address)];
    if (count > 0 && (!used || count == WordsPerRecord)) {
      WriteRecord(state, firstAddress, buffer, count);
      count = 0;
    }
    if (used) {
      if (count == 0) firstAddress = address;
      buffer[count++] = state.ProgramMemory[static_cast<size_t>(address)];
    }
  }
  if (count > 0) WriteRecord(state, firstAddress, buffer, count);
  state.HexFile->Write(":00000001FF\r\n");
}

}  // namespace korvix
