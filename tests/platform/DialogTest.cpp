// The file dialogs driven with keys: the filter, a typed name that does not exist, and the save dialog
// asking before it replaces the file the program will write for the typed name.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "PlatformTest.h"

namespace {

class Dialog : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_TRUE(Temp.isValid());
  }
  std::string In(const std::string& Name) const { return Temp.path().toStdString() + "/" + Name; }

  QTemporaryDir Temp;
  TForm Owner;
};

// A step that puts Name into the file dialog's name field and presses Enter, once the dialog has the keyboard.
std::function<bool(QWidget*)> Type(const std::string& Name, QStringList* Filters = nullptr) {
  return [Name, Filters](QWidget* W) {
    auto* D = qobject_cast<QFileDialog*>(W);
    if (!D || !D->isActiveWindow()) return false;
    auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
    if (!Edit) return false;
    if (Filters) *Filters = D->nameFilters();
    Edit->setFocus();
    // Set, not typed: typing a path would open the name completer's list, which takes the Enter.
    Edit->setText(QString::fromStdString(Name));
    QTest::keyClick(D->windowHandle(), Qt::Key_Return);
    return true;
  };
}

// A step that answers the overwrite question, keeping its text.
std::function<bool(QWidget*)> Answer(bool Yes, QString* Text) {
  return [Yes, Text](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    if (!Box) return false;
    *Text = Box->text();
    QTest::mouseClick(Box->button(Yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    return true;
  };
}

TEST_F(Dialog, OpenTakesATypedNameThatDoesNotExistAndShowsTheFilter) {
  TOpenDialog Open(Owner);
  Open.Filter = "Dat File|*.dat";
  QStringList Filters;
  bool Confirmed = false;
  AnswerModals({Type(In("missing.dat"), &Filters)}, [&] { Confirmed = Open.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Open.FileName, In("missing.dat"));
  EXPECT_EQ(Filters, QStringList{"Dat File (*.dat)"});
}

TEST_F(Dialog, SaveAsksBeforeReplacingTheResolvedFileAndShowsItselfAgainOnNo) {
  std::ofstream(In("a.dat")) << "x";
  TSaveDialog Save(Owner);
  Save.Filter = "Dat File|*.dat";
  Save.OverwritePrompt = true;
  Save.Resolve = [](const std::string& Name) { return Name + ".dat"; };
  QString Asked;
  bool Confirmed = false;
  // "a" stands for the existing a.dat: No brings the dialog back, and "b" (no b.dat) is not asked about.
  AnswerModals({Type(In("a")), Answer(false, &Asked), Type(In("b"))}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, In("b"));
  EXPECT_TRUE(Asked.startsWith("a.dat already exists.")) << Asked.toStdString();

  Asked.clear();
  AnswerModals({Type(In("a")), Answer(true, &Asked)}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, In("a"));
  EXPECT_FALSE(Asked.isEmpty());
}

TEST_F(Dialog, SaveWithoutOverwritePromptTakesAnExistingName) {
  std::ofstream(In("a.dat")) << "x";
  TSaveDialog Save(Owner);
  bool Confirmed = false;
  AnswerModals({Type(In("a.dat"))}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, In("a.dat"));
}

// InitialDir is where a dialog opens; a FileName with a folder of its own opens that folder instead.
TEST_F(Dialog, OpensInInitialDirUnlessTheFileNameNamesAFolder) {
  QTemporaryDir Other;
  ASSERT_TRUE(Other.isValid());
  const std::string Start = In(""), Elsewhere = Other.path().toStdString() + "/";
  const struct {
    std::string FileName;
    std::string Opened;
  } Cases[] = {{"", Start}, {"a.dat", Start}, {Elsewhere + "b.dat", Elsewhere}};
  for (const auto& C : Cases) {
    for (bool Save : {false, true}) {
      SCOPED_TRACE((Save ? "save, " : "open, ") + C.FileName);
      TOpenDialog Open(Owner);
      TSaveDialog SaveAs(Owner);
      TFileDialog& D = Save ? static_cast<TFileDialog&>(SaveAs) : Open;
      D.InitialDir = Start;
      D.FileName = C.FileName;
      QString Opened;
      AnswerModals({[&Opened](QWidget* W) {
                     auto* F = qobject_cast<QFileDialog*>(W);
                     if (!F) return false;
                     Opened = F->directory().absolutePath() + "/";
                     F->reject();
                     return true;
                   }},
                   [&] { D.Execute(); });
      EXPECT_EQ(Opened.toStdString(), C.Opened);
    }
  }
}

TEST_F(Dialog, CancelConfirmsNothing) {
  TOpenDialog Open(Owner);
  bool Confirmed = true;
  AnswerModals({[](QWidget* W) {
                 auto* D = qobject_cast<QFileDialog*>(W);
                 if (!D) return false;
                 D->reject();
                 return true;
               }},
               [&] { Confirmed = Open.Execute(); });
  EXPECT_FALSE(Confirmed);
}

}  // namespace
