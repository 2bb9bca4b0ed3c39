// The program's title, the folder above a folder and the Levels folder beside the program's, from the paths each
// system gives.
#include <gtest/gtest.h>

#include <string>

#include "Forms.h"

namespace {

struct TRow {
  const char* Path;
  const char* Expected;
};

#if defined(_WIN32)
TEST(LayerRules, TitleComesFromAWindowsPathEitherSlashBetweenFolders) {
  const TRow Rows[] = {
      {"C:\\Games\\GAME.EXE", "Game"},
      {"C:\\Program Files\\Coilrun\\bin\\Coilrun.exe", "Coilrun"},
      {"C:/Games/coil.run/COILWORK.EXE", "Coilwork"},  // a full stop in a folder's name does not count
      {"\\\\server\\share\\bin\\coilrun.exe", "coilrun"},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ApplicationTitle(Row.Path), Row.Expected) << Row.Path;
}

TEST(LayerRules, ParentFolderOfAWindowsFolder) {
  const TRow Rows[] = {
      {"C:\\Games\\Play\\", "C:\\Games\\"},
      {"C:\\Games\\Play", "C:\\Games\\"},
      {"C:\\Games\\Play\\\\", "C:\\Games\\"},
      {"C:/Games/Play/", "C:/Games/"},
      {"C:\\Games/Play\\", "C:\\Games/"},
      {"C:\\Play\\", "C:\\"},
      {"\\\\server\\share\\Play\\", "\\\\server\\share\\"},
      {"Play\\", ""},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ParentFolder(Row.Path), Row.Expected) << Row.Path;
}

// Either slash may come before the program's folder; the Levels folder ends in Windows' own.
TEST(LayerRules, LevelsFolderBesideAWindowsProgramsFolder) {
  const TRow Rows[] = {
      {"C:\\Games\\Play\\", "C:\\Games\\Levels\\"},
      {"C:\\Users\\ana\\AppData\\Local\\Programs\\Coilrun\\bin\\",
       "C:\\Users\\ana\\AppData\\Local\\Programs\\Coilrun\\Levels\\"},
      {"C:\\Games\\Play", "C:\\Games\\Levels\\"},
      {"C:\\Games\\Play\\\\", "C:\\Games\\Levels\\"},
      {"C:/Games/Play/", "C:/Games/Levels\\"},
      {"C:\\Play\\", "C:\\Levels\\"},
      {"\\\\server\\share\\Play\\", "\\\\server\\share\\Levels\\"},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ProgramLevelsFolder(Row.Path), Row.Expected) << Row.Path;
}
#else
TEST(LayerRules, ParentFolderOfAPosixFolder) {
  const TRow Rows[] = {
      {"/opt/coilrun/bin/", "/opt/coilrun/"},
      {"/opt/coilrun/bin", "/opt/coilrun/"},
      {"/opt/coilrun/bin//", "/opt/coilrun/"},
      {"/bin/", "/"},
      {"/home/me/Games\\Play/", "/home/me/"},  // a backslash is part of a name here
      {"bin/", ""},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ParentFolder(Row.Path), Row.Expected) << Row.Path;
}

// Whatever the program's folder is called, and however long its name: the browser's programs live in /coilrun/bin/.
TEST(LayerRules, LevelsFolderBesideAPosixProgramsFolder) {
  const TRow Rows[] = {
      {"/usr/local/coilrun/bin/", "/usr/local/coilrun/Levels/"},
      {"/home/ana/Games/Play/", "/home/ana/Games/Levels/"},
      {"/home/ana/build-release/", "/home/ana/Levels/"},
      {"/coilrun/bin/", "/coilrun/Levels/"},
      {"/opt/x", "/opt/Levels/"},
      {"/opt/x//", "/opt/Levels/"},
      {"/bin/", "/Levels/"},
      {"/", "/Levels/"},
  };
  for (const TRow& Row : Rows) EXPECT_EQ(ProgramLevelsFolder(Row.Path), Row.Expected) << Row.Path;
}
#endif

}  // namespace
