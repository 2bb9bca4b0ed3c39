// The system's file dialogs driven as a user does: a name typed and Enter pressed, the filter, a name that does not
// exist, and the save dialog asking itself before it replaces the file the program will write; all in a folder whose
// name is not ASCII.
#include "PlatformTest.h"

namespace {

class Dialog : public LayerTest {
 protected:
  TScratchFolder Scratch;
  TForm Owner;
};

// The file name field: the explorer-style dialog's combo box (cmb13) with its edit, or the old-style edit (edt1).
HWND NameField(HWND Dialog) {
  if (const HWND Combo = ::GetDlgItem(Dialog, 0x47C)) {
    const HWND Edit = ::FindWindowExW(Combo, nullptr, L"Edit", nullptr);
    return Edit ? Edit : Combo;
  }
  return ::GetDlgItem(Dialog, 0x480);
}

// A step that types Name into the file dialog's name field and presses Enter, keeping the filters it offers.
std::function<bool(HWND)> Type(const std::string& Name, std::vector<std::wstring>* Filters = nullptr) {
  return [Name, Filters](HWND D) {
    const HWND Field = NameField(D);
    if (!Field || !::IsWindowVisible(Field) || ::GetForegroundWindow() != D) return false;
    if (Filters) {
      const HWND Types = ::GetDlgItem(D, 0x470);  // cmb1, the file types
      const int Count = static_cast<int>(::SendMessageW(Types, CB_GETCOUNT, 0, 0));
      for (int I = 0; I < Count; ++I) {
        wchar_t Text[128] = {};
        ::SendMessageW(Types, CB_GETLBTEXT, I, reinterpret_cast<LPARAM>(Text));
        Filters->push_back(Text);
      }
    }
    ::SetFocus(Field);
    ::SetWindowTextW(Field, Widen(Name).c_str());
    PressKeys({VK_RETURN});
    return true;
  };
}

// A step that answers the overwrite question, keeping its text.
std::function<bool(HWND)> Answer(bool Yes, std::wstring* Question) {
  return [Yes, Question](HWND Box) {
    if (NameField(Box)) return false;
    for (HWND Static : ChildrenOfClass(Box, L"Static"))
      if (!TextOf(Static).empty()) *Question = TextOf(Static);
    if (Question->empty()) return false;
    ::PostMessageW(Box, WM_COMMAND, Yes ? IDYES : IDNO, 0);
    return true;
  };
}

TEST_F(Dialog, OpenTakesATypedNameThatDoesNotExistAndShowsTheFilter) {
  TOpenDialog Open(Owner);
  Open.Filter = "Dat File|*.dat";
  std::vector<std::wstring> Filters;
  bool Confirmed = false;
  AnswerModals({Type(Scratch.In("missing.dat"), &Filters)}, [&] { Confirmed = Open.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Open.FileName, Scratch.In("missing.dat"));
  EXPECT_EQ(Filters, std::vector<std::wstring>{L"Dat File"});
}

TEST_F(Dialog, ABareNameIsTakenInTheInitialFolder) {
  TOpenDialog Open(Owner);
  Open.Filter = "Dat File|*.dat";
  Open.InitialDir = Scratch.Path();
  bool Confirmed = false;
  AnswerModals({Type("Змейка")}, [&] { Confirmed = Open.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Open.FileName, Scratch.In("Змейка"));  // no extension added
}

TEST_F(Dialog, SaveAsksBeforeReplacingTheResolvedFileAndShowsItselfAgainOnNo) {
  Scratch.Touch("a.dat");
  TSaveDialog Save(Owner);
  Save.Filter = "Dat File|*.dat";
  Save.OverwritePrompt = true;
  Save.Resolve = [](const std::string& Name) { return Name + ".dat"; };
  std::wstring Asked;
  bool Confirmed = false;
  // "a" stands for the existing a.dat: No brings the dialog back, and "b" (no b.dat) is not asked about.
  AnswerModals({Type(Scratch.In("a")), Answer(false, &Asked), Type(Scratch.In("b"))},
               [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("b"));
  EXPECT_EQ(Asked, L"a.dat already exists.\nDo you want to replace it?");

  Asked.clear();
  AnswerModals({Type(Scratch.In("a")), Answer(true, &Asked)}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("a"));
  EXPECT_FALSE(Asked.empty());
}

// The system's own prompt stays off: an existing name goes through unasked when the program does not ask.
TEST_F(Dialog, SaveWithoutOverwritePromptTakesAnExistingName) {
  Scratch.Touch("a.dat");
  TSaveDialog Save(Owner);
  Save.Filter = "Dat File|*.dat";
  bool Confirmed = false;
  AnswerModals({Type(Scratch.In("a.dat"))}, [&] { Confirmed = Save.Execute(); });
  EXPECT_TRUE(Confirmed);
  EXPECT_EQ(Save.FileName, Scratch.In("a.dat"));
}

TEST_F(Dialog, CancelConfirmsNothing) {
  TOpenDialog Open(Owner);
  Open.FileName = "kept";
  bool Confirmed = true;
  AnswerModals({[](HWND D) {
                 if (!NameField(D)) return false;
                 ::PostMessageW(D, WM_COMMAND, IDCANCEL, 0);
                 return true;
               }},
               [&] { Confirmed = Open.Execute(); });
  EXPECT_FALSE(Confirmed);
  EXPECT_EQ(Open.FileName, "kept");
}

}  // namespace
