// What is Windows' own in the error box: its caption from Windows paths, and the executable's folder and title from a
// folder whose name is not ASCII.
#include <filesystem>
#include <fstream>

#include "PlatformTest.h"

namespace {

using ErrorBox = LayerTest;

TEST(ErrorBoxRules, WindowsPathsTakeEitherSlash) {
  const std::pair<const char*, const char*> Cases[] = {
      {"C:\\Games\\GAME.EXE", "Game"},
      {"C:\\Coil.run\\bin\\COILRUN.EXE", "Coilrun"},  // a full stop in a folder's name does not count
      {"C:/Games/Coilwork.exe", "Coilwork"},
      {"Z:\\tmp\\Çoilrün.EXE", "Çoilrün"},  // only ASCII letters change case
  };
  for (const auto& [Path, Title] : Cases) EXPECT_EQ(ApplicationTitle(Path), Title) << Path;
  EXPECT_EQ(ParentFolder("C:\\Games\\Play\\"), "C:\\Games\\");
  EXPECT_EQ(ParentFolder("C:/Games/Play"), "C:/Games/");
}

// A copy of this program in a folder whose name is not ASCII reports that folder and its own name.
TEST_F(ErrorBox, ExeFolderAndTitleFollowTheExecutableWhereverItLies) {
  namespace fs = std::filesystem;
  TScratchFolder Scratch;
  const fs::path Folder = fs::path(Widen(Scratch.Path())) / L"Ünïcødé bin";
  fs::create_directories(Folder);
  const fs::path Copy = Folder / L"Çoilrün.Test.exe";
  fs::copy_file(Widen(Application->ExeFolder() + Layer.TestTitle + ".exe"), Copy);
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
