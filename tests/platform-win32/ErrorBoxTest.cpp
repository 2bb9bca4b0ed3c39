// The error box: its caption on Windows paths, the real message box, Guard around handlers and form creation, and
// the executable's folder and title from a folder whose name is not ASCII.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "LevelGrid.h"
#include "PlatformTest.h"

namespace {

using ErrorBox = LayerTest;

TEST(ErrorBoxRules, WindowsPathsTakeEitherSlash) {
  const struct {
    const char* Path;
    const char* Title;
  } Cases[] = {
      {"C:\\Games\\GAME.EXE", "Game"},
      {"C:\\Coil.run\\bin\\COILRUN.EXE", "Coilrun"},  // a full stop in a folder's name does not count
      {"C:/Games/Coilwork.exe", "Coilwork"},
      {"Z:\\tmp\\Çoilrün.EXE", "Çoilrün"},  // only ASCII letters change case
  };
  for (const auto& C : Cases) EXPECT_EQ(ApplicationTitle(C.Path), C.Title) << C.Path;
  EXPECT_EQ(ParentFolder("C:\\Games\\Play\\"), "C:\\Games\\");
  EXPECT_EQ(ParentFolder("C:/Games/Play"), "C:/Games/");
}

TEST_F(ErrorBox, GuardShowsWhatTheHandlerThrewAndCarriesOn) {
  Application->Guard([] { throw EInOutError(5, "File access denied"); });
  Application->Guard([] { throw 42; });
  bool After = false;
  Application->Guard([&] { After = true; });
  EXPECT_TRUE(After);
  const decltype(Shown.Boxes) Expected = {{TestTitle, "File access denied."}, {TestTitle, "Unknown exception."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

// Through the window procedure: the exception must not cross the system's message dispatch.
TEST_F(ErrorBox, ThrowFromAClickEndsThatClickOnly) {
  TForm Form;
  TButton Button(Form);
  Button.SetBounds(10, 10, 75, 25);
  int Clicks = 0;
  Button.OnClick = [&] {
    if (++Clicks == 1) throw EOutOfResources("Not enough timers available");
  };
  ShowActive(Form);
  for (int I = 0; I < 2; ++I) ::SendMessageW(Button.Widget(), BM_CLICK, 0, 0);
  EXPECT_EQ(Clicks, 2);
  const decltype(Shown.Boxes) Expected = {{TestTitle, "Not enough timers available."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, FormIsCreatedEvenWhenItsCreationHandlerThrows) {
  struct TFailingForm : TForm {
    bool Created = false;
    void FormCreate() override {
      Created = true;
      throw EInOutError(2, "File not found");
    }
  };
  TFailingForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(Form->Created);
  EXPECT_NE(Application->MainForm(), Form);  // the first form created stays the main one
  const decltype(Shown.Boxes) Expected = {{TestTitle, "File not found."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, RealBoxHasTheErrorIconAndOneOkButton) {
  auto Recorder = Application->ErrorBox;
  Application->ErrorBox = nullptr;
  std::wstring Caption, Text;
  bool ErrorIcon = false;
  size_t Buttons = 0;
  AnswerModals({[&](HWND Box) {
                 const std::vector<HWND> Pushed = ChildrenOfClass(Box, L"Button");
                 if (Pushed.empty()) return false;
                 Caption = TextOf(Box);
                 Buttons = Pushed.size();
                 const HICON Error = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32513) /* IDI_ERROR */);
                 for (HWND Static : ChildrenOfClass(Box, L"Static")) {
                   if (::SendMessageW(Static, STM_GETICON, 0, 0) == reinterpret_cast<LRESULT>(Error)) ErrorIcon = true;
                   if (!TextOf(Static).empty()) Text = TextOf(Static);
                 }
                 ::PostMessageW(Box, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(Pushed[0]), BN_CLICKED),
                                reinterpret_cast<LPARAM>(Pushed[0]));
                 return true;
               }},
               [] { Application->ShowException("Read beyond end of file"); });
  Application->ErrorBox = Recorder;
  EXPECT_EQ(Caption, Widen(TestTitle));
  EXPECT_EQ(Text, L"Read beyond end of file.");
  EXPECT_TRUE(ErrorIcon);
  EXPECT_EQ(Buttons, 1u);
}

// A copy of this program in a folder whose name is not ASCII reports that folder and its own name.
TEST_F(ErrorBox, ExeFolderAndTitleFollowTheExecutableWhereverItLies) {
  namespace fs = std::filesystem;
  TScratchFolder Scratch;
  const fs::path Folder = fs::path(Widen(Scratch.Path())) / L"Ünïcødé bin";
  fs::create_directories(Folder);
  const fs::path Copy = Folder / L"Çoilrün.Test.exe";
  fs::copy_file(Widen(Application->ExeFolder() + TestTitle + ".exe"), Copy);
  // An ASCII path for the report: the copy reads its arguments in the system's ANSI code page.
  const std::string Report = fs::temp_directory_path().string() + "\\coil-report-" +
                             std::to_string(::GetCurrentProcessId()) + ".txt";
  std::wstring Command = L"\"" + Copy.wstring() + L"\" --report-exe-folder=" + Widen(Report);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  PROCESS_INFORMATION Process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                               &Process));
  ASSERT_EQ(::WaitForSingleObject(Process.hProcess, 30000), WAIT_OBJECT_0);
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
  std::ifstream In(Report, std::ios::binary);
  std::string ExeFolder, Title;
  std::getline(In, ExeFolder);
  std::getline(In, Title);
  In.close();
  fs::remove(Report);
  EXPECT_EQ(ExeFolder, Narrow(Folder.wstring()) + "\\");
  EXPECT_EQ(Title, "Çoilrün");
}

}  // namespace
