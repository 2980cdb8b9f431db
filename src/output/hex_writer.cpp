#include "output/hex_writer.h"

#include <cstring>
#include <string>


namespace korvix {
namespace {

constexpr int WordsPerRecord = 8;

// A data record: ':' count address type data checksum. Each word goes out as
// its low byte, then its high byte; the checksum makes all bytes of the record
// (count, both address bytes, type, data) add up to 0 modulo 256.
// A word outside 0..FFFF goes out as 0000, as FormatHexWord shows it.
//
// The record is built in a buffer on the stack: 1 + 2 + 4 + 2 + 4 per word
// + 2 + 2 characters, 45 for eight words.
void WriteRecord(AssemblerState& state, int32_t firstAddress, const int32_t* words, int count) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  char record[64];
  size_t length = 0;
  auto putByte = [&record, &length](int32_t byte) {
    record[length++] = Digits[(byte / 16) % 16];
    record[length++] = Digits[byte % 16];
  };
  const int32_t byteCount = 2 * count;
  const int32_t byteAddress = 2 * firstAddress;
  int32_t sum = byteCount + byteAddress / 256 + byteAddress % 256;
  record[length++] = ':';
  putByte(byteCount);
  putByte(byteAddress / 256);
  putByte(byteAddress % 256);
  putByte(0);
  for (int i = 0; i < count; ++i) {
    const int32_t shown = (words[i] < 0 || words[i] > 65535) ? 0 : words[i];
    putByte(shown % 256);
    putByte(shown / 256);
    sum += shown % 256 + shown / 256;
  }
  putByte((256 - sum % 256) % 256);
  record[length++] = '\r';
  record[length++] = '\n';
  state.HexFile->Write(std::string_view(record, length));
}

}  // namespace

void WriteHexFile(AssemblerState& state) {
  // Most of the 5000 addresses receive no word; memchr passes over each
  // stretch of them at once instead of looking at every address.
  const bool* used = state.MemoryUsed.data();
  size_t address = 0;
  while (address < WordAddressLimit) {
    const void* found = std::memchr(used + address, true, WordAddressLimit - address);
    if (found == nullptr) break;
    address = static_cast<size_t>(static_cast<const bool*>(found) - used);
    // A record takes the used addresses from here on, up to eight of them.
    int32_t buffer[WordsPerRecord];
    int count = 0;
    const auto firstAddress = static_cast<int32_t>(address);
    while (address < WordAddressLimit && used[address] && count < WordsPerRecord) {
      buffer[count++] = state.ProgramMemory[address++];
    }
    WriteRecord(state, firstAddress, buffer, count);
  }
  state.HexFile->Write(":00000001FF\r\n");
}

}  // namespace korvix
