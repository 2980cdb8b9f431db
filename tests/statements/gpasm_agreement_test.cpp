#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "statements/instruction_table.h"
#include "support/test_support.h"

// gpasm (gputils) assembles the same native instruction words for the sx28,
// so every native mnemonic with operands across their ranges must give the
// same word at every address. Both HEX files are read by srec_cat, not by
// anything of ours. Only programs that gpasm takes without masking are
// compared: it wraps what we refuse (CALL 256, registers above 31, TRIS 4).
// With --page-jumps we take a GOTO or CALL target in any page and keep its
// address within the page, which is what gpasm does with every target.

namespace korvix {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

enum class Operands { None, Literal, Register, RegisterAndDestination, RegisterAndBit, Range, Bank, Page };

struct Mnemonic {
  const char* ours;
  const char* theirs;
  const char* theirSuffix;  // what gpasm needs after the operands
  Operands operands;
  int first = 0;  // for Range: first, last and step of operand 1
  int last = 0;
  int step = 1;
};

// Names that differ: TESTF f is movf f,1, NOTF is comf, MOVWO is option.
// BANK and PAGE agree only for addresses: gpasm always divides, we divide
// only values above 7.
const Mnemonic Mnemonics[] = {
    {"ADDWF", "addwf", "", Operands::RegisterAndDestination},
    {"ANDLW", "andlw", "", Operands::Literal},
    {"ANDWF", "andwf", "", Operands::RegisterAndDestination},
    {"BANK", "bank", "", Operands::Bank},
    {"BCF", "bcf", "", Operands::RegisterAndBit},
    {"BSF", "bsf", "", Operands::RegisterAndBit},
    {"BTFSC", "btfsc", "", Operands::RegisterAndBit},
    {"BTFSS", "btfss", "", Operands::RegisterAndBit},
    {"CALL", "call", "", Operands::Range, 0, 255, 1},
    {"CLRF", "clrf", "", Operands::Register},
    {"CLRW", "clrw", "", Operands::None},
    {"CLRWDT", "clrwdt", "", Operands::None},
    {"DECF", "decf", "", Operands::RegisterAndDestination},
    {"DECFSZ", "decfsz", "", Operands::RegisterAndDestination},
    {"GOTO", "goto", "", Operands::Range, 0, 511, 1},
    {"INCF", "incf", "", Operands::RegisterAndDestination},
    {"INCFSZ", "incfsz", "", Operands::RegisterAndDestination},
    {"IORLW", "iorlw", "", Operands::Literal},
    {"IORWF", "iorwf", "", Operands::RegisterAndDestination},
    {"IREAD", "iread", "", Operands::None},
    {"MODE", "mode", "", Operands::Range, 0, 15, 1},
    {"MOVFW", "movfw", "", Operands::Register},
    {"MOVLW", "movlw", "", Operands::Literal},
    {"MOVWM", "movwm", "", Operands::None},
    {"MOVWF", "movwf", "", Operands::Register},
    {"MOVMW", "movmw", "", Operands::None},
    {"MOVWO", "option", "", Operands::None},
    {"NOP", "nop", "", Operands::None},
    {"NOTF", "comf", "", Operands::RegisterAndDestination},
    {"PAGE", "page", "", Operands::Page},
    {"RETURN", "return", "", Operands::None},
    {"RETI", "reti", "", Operands::None},
    {"RETIW", "retiw", "", Operands::None},
    {"RETP", "retp", "", Operands::None},
    {"RETLW", "retlw", "", Operands::Literal},
    {"RLF", "rlf", "", Operands::RegisterAndDestination},
    {"RRF", "rrf", "", Operands::RegisterAndDestination},
    {"SLEEP", "sleep", "", Operands::None},
    {"SUBWF", "subwf", "", Operands::RegisterAndDestination},
    {"SWAPF", "swapf", "", Operands::RegisterAndDestination},
    {"TESTF", "movf", ",1", Operands::Register},
    {"TRIS", "tris", "", Operands::Range, 5, 7, 1},
    {"XORLW", "xorlw", "", Operands::Literal},
    {"XORWF", "xorwf", "", Operands::RegisterAndDestination},
};

// One statement in both dialects, and the address of its word (-1 for none).
struct Statement {
  std::string ours;
  std::string theirs;
  int address;
};

std::vector<std::string> OperandLists(const Mnemonic& m) {
  std::vector<std::string> lists;
  auto range = [&lists](int first, int last, int step) {
    for (int value = first; value <= last; value += step) lists.push_back(std::to_string(value));
  };
  switch (m.operands) {
    case Operands::None: lists.emplace_back(); break;
    case Operands::Literal: range(0, 255, 1); break;
    case Operands::Register: range(0, 31, 1); break;
    case Operands::RegisterAndDestination:
      // Without a destination both take the register (1).
      for (int reg = 0; reg <= 31; ++reg) {
        lists.push_back(std::to_string(reg));
        lists.push_back(std::to_string(reg) + ",0");
        lists.push_back(std::to_string(reg) + ",1");
      }
      break;
    case Operands::RegisterAndBit:
      for (int reg = 0; reg <= 31; ++reg) {
        for (int bit = 0; bit <= 7; ++bit) lists.push_back(std::to_string(reg) + "," + std::to_string(bit));
      }
      break;
    case Operands::Range: range(m.first, m.last, m.step); break;
    case Operands::Bank: range(0, 224, 32); break;
    case Operands::Page: range(0, 1536, 512); break;
  }
  return lists;
}

// The statements split into programs that each fit the device's 2048 words,
// so that gpasm has no reason to warn about the size.
std::vector<std::vector<Statement>> Programs() {
  std::vector<std::vector<Statement>> programs(1);
  for (const Mnemonic& m : Mnemonics) {
    const std::vector<std::string> operandLists = OperandLists(m);
    if (programs.back().size() + operandLists.size() > 2048) programs.emplace_back();
    std::vector<Statement>& program = programs.back();
    for (const std::string& operands : operandLists) {
      const std::string space = operands.empty() ? "" : " ";
      // Indented with blanks: a tab would be part of our mnemonic's word.
      program.push_back({std::string("  ") + m.ours + space + operands,
                         std::string("  ") + m.theirs + space + operands + m.theirSuffix,
                         static_cast<int>(program.size())});
    }
  }
  return programs;
}

// Jumps and calls between the four pages, each behind a PAGE of its target's
// page written as the page's first address (where gpasm and we agree): GOTO
// to both ends of both halves of every page and to every seventh address
// between, CALL likewise within the lower halves, every other GOTO written
// JMP. The jumps are dealt round the four pages, so that each page holds
// jumps to every page.
std::vector<Statement> PagedJumpProgram() {
  struct Jump {
    bool call;
    int target;
  };
  std::vector<Jump> jumps;
  for (int page = 0; page < 4; ++page) {
    std::set<int> gotoOffsets = {0, 1, 255, 256, 510, 511};
    for (int offset = 3; offset < PageWordCount; offset += 7) gotoOffsets.insert(offset);
    std::set<int> callOffsets = {0, 1, 254, 255};
    for (int offset = 3; offset < PageWordCount / 2; offset += 7) callOffsets.insert(offset);
    for (int offset : gotoOffsets) jumps.push_back({false, page * PageWordCount + offset});
    for (int offset : callOffsets) jumps.push_back({true, page * PageWordCount + offset});
  }
  std::vector<Statement> program;
  for (int page = 0; page < 4; ++page) {
    const std::string origin = std::to_string(page * PageWordCount);
    program.push_back({"  ORG " + origin, "  org " + origin, -1});
    int address = page * PageWordCount;
    for (size_t i = static_cast<size_t>(page); i < jumps.size(); i += 4) {
      const Jump& jump = jumps[i];
      const std::string pageStart = std::to_string(jump.target / PageWordCount * PageWordCount);
      const std::string target = std::to_string(jump.target);
      const char* ours = jump.call ? "CALL " : (i / 4 % 2 == 0 ? "GOTO " : "JMP ");
      program.push_back({"  PAGE " + pageStart, "  page " + pageStart, address++});
      program.push_back({std::string("  ") + ours + target, std::string(jump.call ? "  call " : "  goto ") + target,
                         address++});
    }
  }
  return program;
}

bool CommandExists(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}



int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Words by word address, from srec_cat's dump of a HEX file: each line is a
// byte address, a colon and up to sixteen bytes in fixed columns (blank where
// a byte is missing), then "#" and the characters. Words are little-endian.
std::map<int, int> WordsOf(const fs::path& hexFile, const fs::path& dumpFile) {
  const std::string command =
      "srec_cat '" + hexFile.string() + "' -Intel -o - -HEX_Dump > '" + dumpFile.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dumpFile);
  std::map<int, int> bytes;
  std::istringstream lines(ReadFile(dumpFile));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const int base = std::stoi(line.substr(0, colon), nullptr, 16);
    const size_t end = line.find('#');
    for (int i = 0; i < 16; ++i) {
      const size_t column = colon + 2 + static_cast<size_t>(3 * i);
      if (column + 1 >= end || column + 1 >= line.size()) break;
      const int high = HexDigit(line[column]);
      const int low = HexDigit(line[column + 1]);
      if (high >= 0 && low >= 0) bytes[base + i] = high * 16 + low;
    }
  }
  std::map<int, int> words;
  for (const auto& [address, value] : bytes) {
    words[address / 2] |= address % 2 == 0 ? value : value << 8;
  }
  return words;
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvix-gpasm-XXXXXX").string();
    path_ = testing::MakeTemporaryFolder(pattern);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Assembles the program with both and expects the same word at every
// address that a statement placed one at, and nowhere else. Our run must
// give no message at all.
void ExpectSameWords(const fs::path& folder, const std::vector<Statement>& program, const RunSettings& settings = {}) {
  std::string ours;
  std::string theirs;
  size_t placed = 0;
  for (const Statement& s : program) {
    ours += s.ours + "\r\n";
    theirs += s.theirs + "\n";
    if (s.address >= 0) ++placed;
  }
  theirs += "  END\n";

  const testing::RunResult run = testing::AssembleInMemory(ours, {}, settings);
  ASSERT_EQ(run.ErrorCount, 0) << run.Listing;
  // The generated programs jump anywhere: the checks that follow the
  // program may find things to say of that, which the listing does not
  // hold. Everything the rules of a line report would be a fault here.
  for (const Diagnostic& diagnostic : run.Diagnostics) {
    const bool followsTheProgram =
        diagnostic.Group == WarningGroup::BankFlow || diagnostic.Group == WarningGroup::PageFlow ||
        diagnostic.Group == WarningGroup::JumpEmpty || diagnostic.Group == WarningGroup::Unreachable;
    ASSERT_TRUE(followsTheProgram) << diagnostic.File << ":" << diagnostic.Line << ": " << diagnostic.Message;
  }
  ASSERT_TRUE(run.HexWritten);
  const fs::path ourHex = folder / "ours.hex";
  WriteFile(ourHex, run.Hex);

  const fs::path theirSource = folder / "theirs.asm";
  const fs::path theirHex = folder / "theirs.hex";
  WriteFile(theirSource, theirs);
  fs::remove(theirHex);
  const std::string command = "cd '" + folder.string() + "' && gpasm -p sx28 -r dec theirs.asm > gpasm.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder / "gpasm.out");
  ASSERT_TRUE(fs::exists(theirHex)) << ReadFile(folder / "gpasm.out");

  const std::map<int, int> ourWords = WordsOf(ourHex, folder / "ours.dump");
  const std::map<int, int> theirWords = WordsOf(theirHex, folder / "theirs.dump");
  ASSERT_EQ(ourWords.size(), placed);
  ASSERT_EQ(theirWords.size(), placed);
  for (const Statement& s : program) {
    if (s.address < 0) continue;
    ASSERT_TRUE(ourWords.count(s.address) && theirWords.count(s.address)) << "address " << s.address;
    EXPECT_EQ(ourWords.at(s.address), theirWords.at(s.address))
        << "address " << s.address << ": ours «" << s.ours << "», gpasm «" << s.theirs << "»";
  }
}

TEST(GpasmAgreement, EveryNativeMnemonicAcrossItsOperandRanges) {
  if (!CommandExists("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed; the comparison needs it";
  ASSERT_TRUE(CommandExists("srec_cat")) << "srec_cat (srecord) is needed to read the HEX files";
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  int programNumber = 0;
  for (const std::vector<Statement>& program : Programs()) {
    SCOPED_TRACE("program " + std::to_string(++programNumber));
    ExpectSameWords(folder.Path(), program);
  }
}

TEST(GpasmAgreement, JumpsAndCallsBetweenTheFourPages) {
  if (!CommandExists("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed; the comparison needs it";
  ASSERT_TRUE(CommandExists("srec_cat")) << "srec_cat (srecord) is needed to read the HEX files";
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  RunSettings settings;
  settings.PageJumps = true;
  ExpectSameWords(folder.Path(), PagedJumpProgram(), settings);
}

TEST(GpasmAgreement, ComparesEveryRowOfTheTable) {
  AssemblerState state;
  InitInstructionTable(state);
  std::set<int32_t> rows;
  for (const Mnemonic& m : Mnemonics) rows.insert(FindMnemonic(state, m.ours));
  EXPECT_EQ(rows.size(), std::size(Mnemonics));
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), state.InstructionCount);
}

}  // namespace
}  // namespace korvix
