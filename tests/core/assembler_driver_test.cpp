#include <gtest/gtest.h>

#include "core/assembler_driver.h"
#include "core/io_failure.h"
#include "statements/instruction_table.h"
#include "support/test_support.h"

namespace korvix {
namespace {

TEST(OutputBaseName, CutsTheExtensionWithinTheLastFiveCharacters) {
  struct Case {
    const char* source;
    const char* base;
  };
  const Case cases[] = {
      {"C:\\src\\prog.asm", "C:\\src\\prog"},
      {"/home/me/prog.asm", "/home/me/prog"},
      {"prog.a", "prog"},
      {"x.y", "x"},
      {"prog.text1", "prog.text1"},  // no "." among the last five characters
      {".asm", ".asm"},              // the first character is never examined
      {"a.b.c", "a.b"},              // the rightmost "." wins
      {"prog", "prog"},
      {"", ""},
      {"p", "p"},
      // A "." in a folder name never cuts the path.
      {"C:\\a.b\\pr", "C:\\a.b\\pr"},
      {"/a.b/pr", "/a.b/pr"},
      {"dir.x/", "dir.x/"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputBaseName(c.source), c.base) << c.source;
}


class SourceNamedLikeItsOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(SourceNamedLikeItsOutput, IsRefusedBeforeAnyFileIsCreated) {
  testing::RecordingWindow window;
  window.FileName = GetParam();
  MemoryFileAccess files;
  files.Files[GetParam()] = "; precious source\r\n";
  AssemblerState state;
  state.Window = &window;
  state.Files = &files;
  InitInstructionTable(state);
  try {
    AssembleFile(state);
    FAIL() << "the run did not fail";
  } catch (const IoFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(GetParam()), std::string::npos) << failure.what();
  }
  ASSERT_EQ(files.Files.size(), 1u) << "a file was created";
  EXPECT_EQ(files.Files[GetParam()], "; precious source\r\n");
}

INSTANTIATE_TEST_SUITE_P(ListingOrHex, SourceNamedLikeItsOutput, ::testing::Values("prog.lst", "prog.hex"));

// A missing source ends the run before any file is made; a missing INCLUDE
// file ends it with the listing so far, to show where it stopped. The next
// run in the same state starts afresh.
TEST(AssembleFile, AfterAFailureTheNextRunSucceeds) {
  testing::RecordingWindow window;
  window.FileName = "prog.asm";
  MemoryFileAccess files;
  AssemblerState state;
  state.Window = &window;
  state.Files = &files;
  InitInstructionTable(state);
  EXPECT_THROW(AssembleFile(state), IoFailure);
  EXPECT_EQ(files.Files.count("prog.lst"), 0u);
  EXPECT_EQ(window.Text(Label::Status), "pass 1");
  EXPECT_EQ(state.ListFile, nullptr);

  files.Files["prog.asm"] = "        NOP\r\n        INCLUDE \"none.inc\"\r\n        NOP\r\n";
  EXPECT_THROW(AssembleFile(state), IncludeReadFailure);
  EXPECT_EQ(files.Files["prog.lst"], "Pass 1: compute label locations\r\n");
  EXPECT_TRUE(files.Unfinished.empty());

  files.Files["prog.asm"] = "";
  AssembleFile(state);
  EXPECT_EQ(window.Text(Label::Status), "completed");
  EXPECT_EQ(files.Files["prog.hex"], ":00000001FF\r\n");
}

}  // namespace
}  // namespace korvix
