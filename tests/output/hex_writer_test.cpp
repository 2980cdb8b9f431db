#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/hex_writer.h"
#include "support/test_support.h"

namespace korvix {
namespace {

using testing::CrLfLines;

struct Placed {
  int32_t address;
  int32_t word;
};

std::string HexOf(const std::vector<Placed>& words) {
  testing::Bench bench;
  for (const Placed& p : words) {
    bench.State->ProgramMemory[static_cast<size_t>(p.address)] = p.word;
    bench.State->MemoryUsed[static_cast<size_t>(p.address)] = true;
  }
  bench.State->HexFile = bench.Files.Create("test.hex");
  WriteHexFile(*bench.State);
  return bench.Files.Unfinished["test.hex"];
}

std::vector<Placed> Consecutive(int32_t first, int count, int32_t firstWord) {
  std::vector<Placed> words;
  for (int i = 0; i < count; ++i) words.push_back({first + i, firstWord + i});
  return words;
}

TEST(WriteHexFile, WritesRunsOfUsedAddressesAsRecordsOfAtMostEightWords) {
  struct Case {
    const char* name;
    std::vector<Placed> words;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"nothing placed", {}, {":00000001FF"}},
      {"two words", {{0, 0x0C05}, {1, 0x0025}}, {":04000000050C2500C6", ":00000001FF"}},
      {"one word at 10 (hexadecimal)", {{0x10, 0x0FFF}}, {":02002000FF0FD0", ":00000001FF"}},
      {"a gap splits a run",
       {{0, 0x0A01}, {1, 0x0A02}, {3, 0x0A03}},
       {":04000000010A020AE5", ":02000600030AEB", ":00000001FF"}},
      {"nine words", Consecutive(0, 9, 0),
       {":1000000000000100020003000400050006000700D4", ":020010000800E6", ":00000001FF"}},
      {"sixteen words from 5, not aligned", Consecutive(5, 16, 0x100),
       {":10000A0000010101020103010401050106010701C2", ":10001A00080109010A010B010C010D010E010F0172",
        ":00000001FF"}},
      {"the last scanned address", {{4999, 0x0123}}, {":02270E002301A5", ":00000001FF"}},
      {"address 5000 is never written", {{5000, 0x0123}}, {":00000001FF"}},
      {"a word above 65535 shows as 0000", {{0, 0x12345}}, {":020000000000FE", ":00000001FF"}},
      {"a negative word shows as 0000", {{0, 0x0C05}, {1, -1}}, {":04000000050C0000EB", ":00000001FF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(HexOf(c.words), CrLfLines(c.records)) << c.name;
}

// srecord's reader checks every checksum and gives back the bytes it read.
TEST(WriteHexFile, AnIndependentReaderReadsTheSameBytes) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
  std::vector<Placed> words = Consecutive(0, 11, 0x0C00);
  words.push_back({20, 0x0A14});
  words.push_back({4999, 0x0FFF});
  const auto folder = std::filesystem::temp_directory_path() / ("korvix-hex-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "prog.hex", std::ios::binary);
    out << HexOf(words);
  }
  const std::string command = "srec_cat '" + (folder / "prog.hex").string() + "' -Intel -o '" +
                              (folder / "prog.bin").string() + "' -Binary";
  ASSERT_EQ(std::system(command.c_str()), 0) << "srec_cat rejected the file";
  std::ifstream in(folder / "prog.bin", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);

  std::string expected(2 * 5000, '\0');
  for (const Placed& p : words) {
    expected[static_cast<size_t>(2 * p.address)] = static_cast<char>(p.word & 0xFF);
    expected[static_cast<size_t>(2 * p.address + 1)] = static_cast<char>(p.word >> 8);
  }
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace korvix
