// The system's file dialogs driven as a user does: a name typed and confirmed, the filter, a name that does not
// exist, the folder it opens in, and the save dialog asking before it replaces the file the program will write; all
// in a folder whose name is not ASCII.
#include "LayerDriver.h"

namespace {

class Dialog : public LayerTest {
 protected:
  TScratchFolder Scratch;
  TForm Owner;
};

TEST_F(Dialog, OpenTakesATypedNameThatDoesNotExistAndShowsTheFilter) {
  if (!Layer.NoFoldersInDialogs.empty()) GTEST_SKIP() << Layer.NoFoldersInDialogs;
  TOpenDialog Open(Owner);
  Open.Filter = "Dat File|*.dat";
  std::vector<std::string> Filters;
  bool Confirmed = false;
  AnswerModals({TypeFileName(Scratch.In("missing.dat"), &Filters)}, [&] { Confirmed = Open.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Open.FileName, Scratch.In("missing.dat"));
  EXPECT_EQ(Filters, std::vector<std::string>{Layer.DatFilterShown});
}

TEST_F(Dialog, ABareNameIsTakenInTheInitialFolder) {
  TOpenDialog Open(Owner);
  Open.Filter = "Dat File|*.dat";
  Open.InitialDir = Scratch.Path();
  bool Confirmed = false;
  AnswerModals({TypeFileName("Змейка")}, [&] { Confirmed = Open.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Open.FileName, Scratch.In("Змейка"));  // no extension added
}

TEST_F(Dialog, SaveAsksBeforeReplacingTheResolvedFileAndShowsItselfAgainOnNo) {
  if (!Layer.NoFoldersInDialogs.empty()) GTEST_SKIP() << Layer.NoFoldersInDialogs;
  Scratch.Touch("a.dat");
  TSaveDialog Save(Owner);
  Save.Filter = "Dat File|*.dat";
  Save.OverwritePrompt = true;
  Save.Resolve = [](const std::string& Name) { return Name + ".dat"; };
  std::string Asked;
  bool Confirmed = false;
  // "a" stands for the existing a.dat: No brings the dialog back, and "b" (no b.dat) is not asked about.
  AnswerModals({TypeFileName(Scratch.In("a")), AnswerQuestion(false, &Asked), TypeFileName(Scratch.In("b"))},
               [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("b"));
  EXPECT_EQ(Asked, "a.dat already exists.\nDo you want to replace it?");

  Asked.clear();
  AnswerModals({TypeFileName(Scratch.In("a")), AnswerQuestion(true, &Asked)}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("a"));
  EXPECT_FALSE(Asked.empty());
}

// The system's own prompt stays off: an existing name goes through unasked when the program does not ask.
TEST_F(Dialog, SaveWithoutOverwritePromptTakesAnExistingName) {
  if (!Layer.NoFoldersInDialogs.empty()) GTEST_SKIP() << Layer.NoFoldersInDialogs;
  Scratch.Touch("a.dat");
  TSaveDialog Save(Owner);
  Save.Filter = "Dat File|*.dat";
  bool Confirmed = false;
  AnswerModals({TypeFileName(Scratch.In("a.dat"))}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("a.dat"));
}

// InitialDir is where a dialog opens; a FileName with a folder of its own opens that folder instead.
TEST_F(Dialog, OpensInInitialDirUnlessTheFileNameNamesAFolder) {
  if (!Layer.NoFoldersInDialogs.empty()) GTEST_SKIP() << Layer.NoFoldersInDialogs;
  TScratchFolder Other;
  const std::string Start = Scratch.In(""), Elsewhere = Other.In("");
  const struct {
    std::string FileName;
    std::string Opened;
  } Cases[] = {{"", Start}, {"a.dat", Start}, {Other.In("b.dat"), Elsewhere}};
  for (const auto& C : Cases) {
    for (bool Save : {false, true}) {
      SCOPED_TRACE((Save ? "save, " : "open, ") + C.FileName);
      TOpenDialog Open(Owner);
      TSaveDialog SaveAs(Owner);
      TFileDialog& D = Save ? static_cast<TFileDialog&>(SaveAs) : Open;
      D.Filter = "Dat File|*.dat";
      D.InitialDir = Scratch.Path();
      D.FileName = C.FileName;
      std::string Opened;
      bool Confirmed = true;
      AnswerModals({CancelFileDialog(&Opened)}, [&] { Confirmed = D.Execute(); });
      EXPECT_FALSE(Confirmed);
      EXPECT_EQ(Opened, C.Opened);
      EXPECT_EQ(D.FileName, C.FileName);  // a cancelled dialog leaves the name as it was
    }
  }
}

}  // namespace
