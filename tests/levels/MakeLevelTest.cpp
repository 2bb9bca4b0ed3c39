// MakeLevel, run as the build runs it: a good text becomes the right level file, a bad one an error and no file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

// Twenty '.' cells make one full row. Tests copy it and change a cell, so the row keeps the width
// that MakeLevel insists on.
const std::string Empty20(20, '.');

// Rows of '.' with the given overrides, one text line per row.
std::string Rows(int Count, const std::string& Row = Empty20) {
  std::string S;
  for (int I = 0; I < Count; ++I) S += Row + "\n";
  return S;
}

// Gives each test its own scratch folder, holding in.txt, the level file out.dat and the captured
// error text. Run writes the text and passes it to RunOn, which starts the real program through
// the shell, so a test sees just what a build would: exit status, messages and whether a file
// appeared.
class MakeLevelRun : public testing::Test {
 protected:
  fs::path Dir;
  std::string Errors;

  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a string of its own to write to. Dir is
    // set only once the folder has been made.
    std::string Template = (fs::temp_directory_path() / "makelevel-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    Dir = Template;
  }
  void TearDown() override { fs::remove_all(Dir); }

  fs::path Out() const { return Dir / "out.dat"; }

  // Writes Text to a file and runs MakeLevel on it; returns its exit status and keeps what it printed.
  int Run(const std::string& Text) {
    std::ofstream(Dir / "in.txt", std::ios::binary) << Text;
    return RunOn(Dir / "in.txt");
  }
  int RunOn(const fs::path& In) {
    // The quotes keep a path with spaces as one argument. Only the error stream goes to the err
    // file, so Errors holds nothing that was written to standard output.
    std::string Cmd = std::string("'") + COIL_MAKELEVEL + "' '" + In.string() + "' '" + Out().string() + "' 2>'" +
                      (Dir / "err").string() + "'";
    int Status = std::system(Cmd.c_str());
    std::stringstream S;
    S << std::ifstream(Dir / "err").rdbuf();
    Errors = S.str();
    // std::system returns a wait status, not the exit code, so the code has to be taken out of it.
    // A run that did not end by exiting gives -1, which no test expects.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
};

TEST_F(MakeLevelRun, LineIsRowAndCharacterIsColumn) {
  std::string Row2 = Empty20;
  Row2[5] = '#';
  ASSERT_EQ(Run(Rows(2) + Row2 + "\n" + Rows(17)), 0) << Errors;
  EXPECT_EQ(fs::file_size(Out()), uintmax_t(LevelFileSize));
  TLevelGrid G{};
  LoadLevel(Out().string(), G);
  TLevelGrid Expected{};
  Expected[5][2] = ccWall;
  EXPECT_EQ(G, Expected);
}

TEST_F(MakeLevelRun, CommentsAndWindowsLineEndsAreAccepted) {
  std::string Text = "; a comment first\r\n";
  // The file has 22 lines but only 20 rows: comments must not count, even between rows 9 and 10. A
  // '\r' left on a line would make it 21 cells wide.
  for (int Y = 0; Y < 20; ++Y) Text += (Y == 10 ? "; and one between rows\r\n" : "") + std::string(20, '#') + "\r\n";
  ASSERT_EQ(Run(Text), 0) << Errors;
  TLevelGrid G{};
  LoadLevel(Out().string(), G);
  EXPECT_EQ(G[0][0], ccWall);
  EXPECT_EQ(G[19][19], ccWall);
}

struct TBadText {
  const char* Name;
  std::string Text;
  const char* Message;  // a part of what MakeLevel must say
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TBadText& T, std::ostream* Out) { *Out << T.Name; }

class MakeLevelRejects : public MakeLevelRun, public testing::WithParamInterface<TBadText> {};

TEST_P(MakeLevelRejects, WithAClearErrorAndNoFile) {
  // The status must be exactly 1, so a shell that could not find the program, which gives 127,
  // does not pass as a rejection.
  EXPECT_EQ(Run(GetParam().Text), 1);
  EXPECT_NE(Errors.find(GetParam().Message), std::string::npos) << Errors;
  EXPECT_FALSE(fs::exists(Out()));
}

INSTANTIATE_TEST_SUITE_P(
    BadTexts, MakeLevelRejects,
    testing::Values(TBadText{"EmptyFile", "", "0 rows, not 20"},
                    TBadText{"TooFewRows", Rows(19), "19 rows, not 20"},
                    TBadText{"TooManyRows", Rows(21), ":21: more than 20 rows"},
                    TBadText{"ShortRow", Rows(5) + std::string(19, '.') + "\n" + Rows(14), ":6: row has 19 cells, not 20"},
                    TBadText{"LongRow", Rows(3) + std::string(21, '#') + "\n" + Rows(16), ":4: row has 21 cells, not 20"},
                    TBadText{"TrailingSpace", Rows(1) + Empty20 + " \n" + Rows(18), ":2: row has 21 cells, not 20"},
                    TBadText{"UnknownCell", Rows(7) + "...x" + std::string(16, '.') + "\n" + Rows(12),
                             ":8: unknown cell 'x' in column 4"},
                    TBadText{"SnakeCodeIsNoCell", "2" + std::string(19, '.') + "\n" + Rows(19),
                             ":1: unknown cell '2' in column 1"}),
    [](const testing::TestParamInfo<TBadText>& I) { return std::string(I.param.Name); });

// Calls RunOn directly, because Run would first create the input file.
TEST_F(MakeLevelRun, MissingTextFileIsAnError) {
  EXPECT_EQ(RunOn(Dir / "no-such.txt"), 1);
  EXPECT_NE(Errors.find("no-such.txt: No such file or directory"), std::string::npos) << Errors;
  EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
