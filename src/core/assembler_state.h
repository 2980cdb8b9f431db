#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/file_access.h"
#include "core/source_lines.h"
#include "core/window_operations.h"

namespace korvix {

// Fixed capacities of the machine model and of the assembler's tables.
inline constexpr int ProgramMemorySize = 5001;      // word addresses 0..5000
inline constexpr int HexScanLimit = 5000;           // the HEX file covers 0..4999
inline constexpr int SymbolCapacity = 2000;         // symbol slots 1..2000
inline constexpr int WordSlotCount = 40;            // word slots 1..40 of a line
inline constexpr int ConditionLevelCount = 10;      // IFDEF/IFNDEF levels 1..10
inline constexpr int InstructionRowCapacity = 45;   // table rows 1..44, row 45 stays empty
inline constexpr int NativeInstructionCount = 44;
inline constexpr int MaxIncludeDepth = 32;          // open source files, the main file counts
inline constexpr int ListingPrefixWidth = 15;

inline constexpr int32_t UnresolvedValue = -99999999;
inline constexpr int32_t AlternativeMnemonicCode = 999;
inline constexpr std::string_view FreeSymbolSlot = " ";
inline constexpr const char* BlankListingPrefix = "               ";

// The columns of the native instruction table, each indexed by row 1..44.
struct InstructionColumns {
  std::array<std::string, InstructionRowCapacity + 1> Mnemonic{};
  std::array<int32_t, InstructionRowCapacity + 1> BaseCode{};
  std::array<int32_t, InstructionRowCapacity + 1> MinOperands{};
  std::array<int32_t, InstructionRowCapacity + 1> MaxOperands{};
  std::array<int32_t, InstructionRowCapacity + 1> Operand1Limit{};
  std::array<int32_t, InstructionRowCapacity + 1> Operand2Limit{};
  std::array<int32_t, InstructionRowCapacity + 1> Operand2Default{};
  std::array<int32_t, InstructionRowCapacity + 1> OperandSpan{};
};

// One source file being read: its name as handed to the file system and the
// number of the line being processed (from 1).
struct SourcePosition {
  std::string File;
  int32_t Line = 0;
};

// A symbol the front end defines at the start of every run, before pass 1
// (the command line's -D NAME=VALUE). The value is a word of the language.
struct PredefinedSymbol {
  std::string Name;
  std::string ValueWord;
};

// A source file as the run first read it: a regular file must be the same
// when it is read again; a pipe or device can be read only once, so its
// bytes are kept for the second pass.
struct SourceSnapshot {
  FileIdentity Identity;
  std::string Bytes;  // only for a file that is not regular
};

// One place of the symbol index: a slot number (0 for a free place) and the
// hash of the name the slot held when it was indexed.
struct SymbolIndexEntry {
  int32_t Slot = 0;
  uint32_t Hash = 0;
};

// The one record of state that every routine of the assembler shares.
// Numbered slots keep their numbers: element 0 of the slot arrays is unused.
struct AssemblerState {
  InstructionColumns InstructionTable;
  int32_t InstructionCount = 0;
  std::array<int32_t, ProgramMemorySize> ProgramMemory{};
  std::array<bool, ProgramMemorySize> MemoryUsed{};
  std::array<std::string, SymbolCapacity + 1> SymbolNames{};
  std::array<int32_t, SymbolCapacity + 1> SymbolValues{};
  int32_t SymbolCursor = 1;
  int32_t LocationCounter = 0;
  int32_t LineCount = 0;
  int32_t ErrorCount = 0;
  std::array<std::string, WordSlotCount + 1> LineWords{};
  std::string ListFileName;
  std::unique_ptr<OutputFile> ListFile;
  bool ListingOn = true;
  std::string HexFileName;
  std::unique_ptr<OutputFile> HexFile;
  std::string TranslationText;
  std::string ListingPrefix = BlankListingPrefix;
  std::string PendingInclude;
  int32_t PassNumber = 1;
  std::array<bool, ConditionLevelCount + 1> ConditionFlags{};
  int32_t ConditionDepth = 0;

  // Beyond the machine model: how the run reaches its surroundings.
  WindowOperations* Window = nullptr;  // never null during a run
  FileAccess* Files = nullptr;         // never null during a run
  std::vector<SourcePosition> SourceStack;  // outermost file first
  std::vector<PredefinedSymbol> PredefinedSymbols;
  // Every source file opened in this run, by the name it was opened with.
  std::map<std::string, SourceSnapshot> SourcesSeen;
  int32_t WarningCount = 0;
  // An index of the symbol slots 1..IndexedSymbolSlots: a hash table of
  // slot numbers, looked up by upper-cased name. The slots stay the truth
  // (statements/symbol_table.h).
  std::vector<SymbolIndexEntry> SymbolIndex;
  int32_t IndexedSymbolSlots = 0;
  // Every word slot above this one is empty, so that SplitLine need not look
  // at all 40 for each line. Code that fills a slot above it, other than
  // SplitLine and the rewrite of slots 1..3, must raise it.
  int32_t WordSlotsInUse = WordSlotCount;
  // The read buffer of the source file at each depth of INCLUDE (0 is the
  // main file), kept from one file and pass to the next so that its memory
  // is reused. Fixed slots: a deeper level must not move the lines that the
  // levels above it are still working on.
  std::array<SourceBuffer, MaxIncludeDepth + 1> SourceBuffers{};

  AssemblerState();
};

// Upper-cases the ASCII letters a..z only; every other byte is kept.
std::string UpperCase(std::string_view text);
// The same into out, whose memory is reused; gives out.
const std::string& UpperCaseInto(std::string& out, std::string_view text);
// Upper-cases the letters a..z among the eight bytes of a number at once: a
// byte gets its 0x20 bit cleared where it lies between 'a' and 'z' (bytes of
// 0x80 and up stay as they are). Zero bytes stay zero.
inline uint64_t UpperCasedBytes(uint64_t bytes) {
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t HighBits = 0x8080808080808080u;
  const uint64_t low7 = bytes & ~HighBits;
  const uint64_t atLeastA = low7 + (0x80 - 'a') * Ones;
  const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * Ones;
  const uint64_t lower = atLeastA & ~aboveZ & ~bytes & HighBits;
  return bytes - (lower >> 2);
}

// The Size bytes at text as one number (Size is 4 or 8).
template <size_t Size>
inline uint64_t LoadBytes(const char* text) {
  std::conditional_t<Size == 8, uint64_t, uint32_t> value;
  std::memcpy(&value, text, Size);
  return value;
}

// True when the two texts are equal after upper-casing a..z. Inline: the
// statement dispatcher asks it up to ten times a line, and the length alone
// answers most of them, the first byte most others. The bytes are then
// compared four or eight at a time, the last block overlapping the one
// before it rather than reaching past the text.
inline bool EqualsUpperCased(std::string_view text, std::string_view upperKeyword) {
  const size_t size = text.size();
  if (size != upperKeyword.size()) return false;
  if (size == 0) return true;
  const char* a = text.data();
  const char* b = upperKeyword.data();
  // Most texts that differ differ in their first byte.
  const char first = a[0] >= 'a' && a[0] <= 'z' ? static_cast<char>(a[0] - 'a' + 'A') : a[0];
  if (first != b[0]) return false;
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) {
      if (UpperCasedBytes(LoadBytes<8>(a + i)) != LoadBytes<8>(b + i)) return false;
    }
    return UpperCasedBytes(LoadBytes<8>(a + size - 8)) == LoadBytes<8>(b + size - 8);
  }
  if (size >= 4) {
    return UpperCasedBytes(LoadBytes<4>(a)) == LoadBytes<4>(b) &&
           UpperCasedBytes(LoadBytes<4>(a + size - 4)) == LoadBytes<4>(b + size - 4);
  }
  for (size_t i = 1; i < size; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}
// The decimal form of a value: digits, a leading "-" when negative.
std::string DecimalText(int32_t value);

}  // namespace korvix
