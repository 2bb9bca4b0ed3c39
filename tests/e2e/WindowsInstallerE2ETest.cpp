// The Windows installer under Wine, as a player uses it: a silent install for one user, the Start-menu entries and the
// uninstall entry, the installed editor and game, an install over it, and a silent uninstall that leaves the player's
// levels alone.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

// Named, not anonymous: the end-to-end tests are compiled as one unit, where other files have helpers of these names.
namespace installer_e2e {

constexpr const char* UninstallKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Coilrun)";

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// The installer players get is a 32-bit program, which this machine cannot run; its twin from the same script, built
// as a 64-bit program, differs from it only in never asking which Windows it runs on.
fs::path SetupProgram() { return WindowsBinDir().parent_path() / "packaging" / ("Coilrun-" COIL_VERSION "-setup-x64.exe"); }

// The Wine user's folders in the build folder's prefix.
fs::path UserFolder() {
  const passwd* User = getpwuid(getuid());
  return BuildDir() / "wine" / "prefix" / "drive_c" / "users" / (User ? User->pw_name : "root");
}
fs::path InstallFolder() { return UserFolder() / "AppData/Local/Programs/Coilrun"; }
fs::path StartMenu() { return UserFolder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"; }

// Runs a Windows program under Wine to its end, with no window of its own to show, and returns its exit code and
// output. Wine's menu builder stays off: it would copy Start-menu entries into this machine's own menus.
std::pair<int, std::string> RunWine(const std::vector<std::string>& Args, const fs::path& Log) {
  TProcess::TOptions Options;
  Options.Argv = {Wine};
  Options.Argv.insert(Options.Argv.end(), Args.begin(), Args.end());
  Options.Env = WineEnvironment();
  for (auto& [Key, Value] : Options.Env)
    if (Key == "WINEDLLOVERRIDES") Value += ";winemenubuilder.exe=d";
  // The prefix's own X server, which tools/wine-run started with its wineserver.
  if (const std::string Display = ReadAll(BuildDir() / "wine" / "display"); !Display.empty())
    Options.Env.push_back({"DISPLAY", Display.substr(0, Display.find('\n'))});
  Options.Log = Log;
  TProcess Run(Options);
  const auto Code = Run.WaitExit(90s);
  return {Code.value_or(-1), ReadAll(Log)};
}

// The uninstall entry's values, as reg query prints them; empty when there is no entry.
std::map<std::string, std::string> UninstallEntry(const fs::path& Log) {
  const auto [Code, Output] = RunWine({"reg", "query", UninstallKey}, Log);
  std::map<std::string, std::string> Values;
  if (Code != 0) return Values;
  std::istringstream Lines(Output);
  std::string Line;
  while (std::getline(Lines, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    std::istringstream Words(Line);
    std::string Name, Type;
    if (!(Words >> Name >> Type) || Type.rfind("REG_", 0) != 0) continue;
    std::string Value;
    std::getline(Words >> std::ws, Value);
    Values[Name] = Value;
  }
  return Values;
}

// Every file and folder under Root, relative to it. The uninstaller deletes while a wait reads the folder: a file gone
// between the folder's listing and the step to it is said in the tree, which the wait then reads again.
std::set<std::string> Tree(const fs::path& Root) {
  std::set<std::string> Found;
  std::error_code Error;
  if (!fs::exists(Root, Error)) return Found;
  for (fs::recursive_directory_iterator It(Root, Error), End; !Error && It != End; It.increment(Error))
    Found.insert(It->path().lexically_relative(Root).generic_string());
  if (Error) Found.insert("(changed while read: " + Error.message() + ")");
  return Found;
}

std::string Listing(const fs::path& Root) {
  std::string Text;
  for (const std::string& Name : Tree(Root)) Text += "\n  " + Name;
  return Text;
}

// A shortcut names its target in the system's 8-bit code page or in UTF-16, or both.
bool NamesTarget(const fs::path& Link, const std::string& Target) {
  const std::string Bytes = ReadAll(Link);
  std::string Wide;
  for (char C : Target) Wide += {C, '\0'};
  return Bytes.find(Target) != std::string::npos || Bytes.find(Wide) != std::string::npos;
}

void Write(const fs::path& File, const std::string& Bytes) { std::ofstream(File, std::ios::binary) << Bytes; }

TEST(WindowsInstallerE2E, InstallsForOnePlayerPlaysTheirLevelAndUninstallsAllButTheirLevels) {
  if (const std::string Why = Unavailable(EKind::Windows); !Why.empty()) GTEST_SKIP() << Why;
  if (!fs::is_regular_file(SetupProgram())) GTEST_SKIP() << "no " << SetupProgram().string() << ": make windows makes it";
  TTempDir Work;
  const fs::path Dir = InstallFolder();
  const fs::path Log = Work.Path() / "wine.log";
  // What an earlier run left in the build folder's prefix.
  RunWine({"reg", "delete", UninstallKey, "/f"}, Log);
  fs::remove_all(Dir);
  for (const char* Link : {"Coilrun.lnk", "Coilwork.lnk"}) fs::remove(StartMenu() / Link);

  auto [Code, Output] = RunWine({SetupProgram().string(), "/S"}, Log);
  ASSERT_EQ(Code, 0) << Output;

  // Laid out as the zip is, with the uninstaller and the record of the shipped levels beside it.
  std::set<std::string> Expected = {"README.txt", "Uninstall.exe", "bin", "bin/Coilrun.exe", "bin/Coilwork.exe",
                                    "Levels", "Shipped"};
  std::vector<std::string> Shipped;
  for (const auto& Entry : fs::directory_iterator(WindowsBinDir().parent_path() / "Levels"))
    if (Entry.path().extension() == ".dat") Shipped.push_back(Entry.path().filename().string());
  ASSERT_GE(Shipped.size(), 9u) << "eight levels and an open field";
  for (const std::string& Level : Shipped) Expected.insert({"Levels/" + Level, "Shipped/" + Level});
  EXPECT_EQ(Tree(Dir), Expected) << Listing(Dir);
  for (const char* Program : {"Coilrun.exe", "Coilwork.exe"})
    EXPECT_TRUE(ReadAll(Dir / "bin" / Program) == ReadAll(WindowsBinDir() / Program))
        << Program << ": not the 64-bit build's, on 64-bit Windows";

  for (const char* Program : {"Coilrun", "Coilwork"}) {
    const fs::path Link = StartMenu() / (std::string(Program) + ".lnk");
    ASSERT_TRUE(fs::is_regular_file(Link)) << Link;
    EXPECT_TRUE(NamesTarget(Link, std::string("bin\\") + Program + ".exe")) << Link;
  }

  auto Entry = UninstallEntry(Log);
  const std::string WindowsDir = ProgramPath(EKind::Windows, Dir);
  const std::map<std::string, std::string> Wanted = {
      {"DisplayName", "Coilrun"},
      {"DisplayVersion", COIL_VERSION},
      {"Publisher", "Coilrun developers"},
      {"DisplayIcon", WindowsDir + "\\bin\\Coilrun.exe,0"},
      {"UninstallString", "\"" + WindowsDir + "\\Uninstall.exe\""},
      {"InstallLocation", WindowsDir}};
  for (const auto& [Name, Value] : Wanted) {
    // Wine names the prefix's drive C: where ProgramPath names the machine's root Z:.
    std::string Got = Entry[Name];
    if (const size_t At = Got.find("C:\\users\\"); At != std::string::npos)
      Got.replace(At, 3, "Z:" + (BuildDir() / "wine/prefix/drive_c").string() + "/");
    std::replace(Got.begin(), Got.end(), '/', '\\');
    EXPECT_EQ(Got, Value) << Name;
  }

  // The installed editor saves into the installed Levels folder, where its save dialog starts.
  const std::vector<std::pair<int, int>> Walls = {{0, 0}, {19, 19}, {10, 3}};
  {
    TSession Session(EKind::Windows, Work.Path());
    Session.Launch(Dir / "bin/Coilwork.exe", Dir);
    TEditorScreen Editor(Session);
    ASSERT_EQ(Editor.DrawWalls(Walls), "") << "the cell that shows no wall";
    Editor.Menu(miSave);
    Editor.TypeIntoDialog("mine");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Dir / "Levels/mine.dat"); }, 5s)) << Session.Logs();
  }

  // The installed game lists the shipped levels, and the player's after them, and plays it.
  {
    TSession Session(EKind::Windows, Work.Path());
    Session.Launch(Dir / "bin/Coilrun.exe", Dir);
    TGameScreen G(Session);
    EXPECT_FALSE(G.X.Find("Coilrun")) << "an error box at start-up: the levels were not found";
    const TWindow Chooser = G.OpenChooser();
    G.Focus(Chooser);
    G.X.Key("End");
    G.X.Key("Return");
    ASSERT_TRUE(G.X.WaitGone(Chooser.Id, 5s));
    const TImage First = G.WaitFirstPicture();
    for (auto [X, Y] : Walls) EXPECT_EQ(FieldCell(First, X, Y), ECell::Wall) << X << ", " << Y << ": not mine.dat";
    if (HasFailure()) std::cout << Session.Logs();
  }

  // Over an older version: the player changed one shipped level; another is as the older version shipped it. The
  // install replaces only the latter.
  const std::string Changed = Shipped[0], Older = Shipped[1];
  const std::string Mine = ReadAll(Dir / "Levels/mine.dat");
  const std::string PlayersEdit = std::string(1599, '\0') + '\1', OldBytes = std::string(1600, '\0');
  Write(Dir / "Levels" / Changed, PlayersEdit);
  Write(Dir / "Levels" / Older, OldBytes);
  Write(Dir / "Shipped" / Older, OldBytes);
  std::tie(Code, Output) = RunWine({SetupProgram().string(), "/S"}, Log);
  ASSERT_EQ(Code, 0) << Output;
  EXPECT_TRUE(ReadAll(Dir / "Levels/mine.dat") == Mine) << "the player's level";
  EXPECT_TRUE(ReadAll(Dir / "Levels" / Changed) == PlayersEdit) << "the player's change to a shipped level";
  EXPECT_TRUE(ReadAll(Dir / "Levels" / Older) == ReadAll(WindowsBinDir().parent_path() / "Levels" / Older))
      << "an older version's level the player left alone is not replaced";

  // The uninstaller runs from a copy of itself that it starts and leaves running: wait for what it leaves.
  {
    TProcess::TOptions Options;
    Options.Argv = {Wine, (Dir / "Uninstall.exe").string(), "/S"};
    Options.Env = WineEnvironment();
    Options.Log = Work.Path() / "uninstall.log";
    TProcess Uninstall(Options);
    const std::set<std::string> Left = {"Levels", "Levels/mine.dat", "Levels/" + Changed};
    EXPECT_TRUE(WaitUntil([&] { return Tree(Dir) == Left; }, 30s)) << "left in the install folder:" << Listing(Dir);
    EXPECT_TRUE(WaitUntil([&] { return UninstallEntry(Log).empty(); }, 10s)) << "the uninstall entry stays";
    for (const char* Link : {"Coilrun.lnk", "Coilwork.lnk"}) EXPECT_FALSE(fs::exists(StartMenu() / Link)) << Link;
    Uninstall.WaitExit(10s);
  }
  EXPECT_TRUE(ReadAll(Dir / "Levels/mine.dat") == Mine) << "the player's level";
  EXPECT_TRUE(ReadAll(Dir / "Levels" / Changed) == PlayersEdit) << "the player's change to a shipped level";
  fs::remove_all(Dir);
}

}  // namespace installer_e2e
