#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

namespace korvix {
namespace {

namespace fs = std::filesystem;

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

// One statement in both dialects.
struct Statement {
  std::string ours;
  std::string theirs;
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
    std::vector<Statement> block;
    for (const std::string& operands : OperandLists(m)) {
      const std::string space = operands.empty() ? "" : " ";
      // Indented with blanks: a tab would be part of our mnemonic's word.
      block.push_back({std::string("  ") + m.ours + space + operands,
                       std::string("  ") + m.theirs + space + operands + m.theirSuffix});
    }
    if (programs.back().size() + block.size() > 2048) programs.emplace_back();
    programs.back().insert(programs.back().end(), block.begin(), block.end());
  }
  return programs;
}

bool CommandExists(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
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
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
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

TEST(GpasmAgreement, EveryNativeMnemonicAcrossItsOperandRanges) {
  if (!CommandExists("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed; the comparison needs it";
  ASSERT_TRUE(CommandExists("srec_cat")) << "srec_cat (srecord) is needed to read the HEX files";
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());

  int programNumber = 0;
  for (const std::vector<Statement>& program : Programs()) {
    SCOPED_TRACE("program " + std::to_string(++programNumber));
    std::string ours;
    std::string theirs;
    for (const Statement& s : program) {
      ours += s.ours + "\r\n";
      theirs += s.theirs + "\n";
    }
    theirs += "  END\n";

    const testing::RunResult run = testing::AssembleInMemory(ours);
    ASSERT_EQ(run.ErrorCount, 0) << run.Listing;
    ASSERT_TRUE(run.HexWritten);
    const fs::path ourHex = folder.Path() / "ours.hex";
    WriteFile(ourHex, run.Hex);

    const fs::path theirSource = folder.Path() / "theirs.asm";
    const fs::path theirHex = folder.Path() / "theirs.hex";
    WriteFile(theirSource, theirs);
    fs::remove(theirHex);
    const std::string command = "cd '" + folder.Path().string() +
                                "' && gpasm -p sx28 -r dec theirs.asm > gpasm.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder.Path() / "gpasm.out");
    ASSERT_TRUE(fs::exists(theirHex)) << ReadFile(folder.Path() / "gpasm.out");

    const std::map<int, int> ourWords = WordsOf(ourHex, folder.Path() / "ours.dump");
    const std::map<int, int> theirWords = WordsOf(theirHex, folder.Path() / "theirs.dump");
    ASSERT_EQ(ourWords.size(), program.size());
    ASSERT_EQ(theirWords.size(), program.size());
    for (size_t address = 0; address < program.size(); ++address) {
      const auto key = static_cast<int>(address);
      ASSERT_TRUE(ourWords.count(key) && theirWords.count(key)) << "address " << address;
      EXPECT_EQ(ourWords.at(key), theirWords.at(key))
          << "address " << address << ": ours «" << program[address].ours << "», gpasm «"
          << program[address].theirs << "»";
    }
  }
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
