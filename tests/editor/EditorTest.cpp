// Coilwork's real window driven offscreen: mouse presses, answered file dialogs, the image's pixels, the files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Editor.h"
#include "HeldQtMessages.h"
#include "GameRules.h"
#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

constexpr TColor Silver = clSilver, Black = clBlack, White = clWhite;
const std::string StatusText = "Left mouse button = WALL, right mouse button = EMPTY";

// What reached the application's error box, as shown.
std::vector<std::string> ErrorTexts;

// ---- the editor's image, cell by cell ----

const TBitmap& Picture() {
  const TBitmap* B = EditorForm->imgField.Bitmap();
  if (!B) throw std::runtime_error("the editor's image has no picture");
  return *B;
}

// The 20 x 20 pixels of a cell, row by row.
std::vector<TColor> CellPixels(int X, int Y) {
  std::vector<TColor> Pixels;
  for (int PY = 20 * Y; PY < 20 * Y + 20; ++PY)
    for (int PX = 20 * X; PX < 20 * X + 20; ++PX) Pixels.push_back(Picture().Pixel(PX, PY));
  return Pixels;
}

std::vector<TColor> AllPixels() {
  const TBitmap& B = Picture();
  return {B.Bits(), B.Bits() + size_t(B.Width()) * B.Height()};
}

bool OnOutline(int I, int J) { return I == 0 || J == 0 || I == 19 || J == 19; }

// A white square inside a black 1-pixel outline.
testing::AssertionResult ShowsEmpty(int X, int Y) {
  const auto P = CellPixels(X, Y);
  for (int J = 0; J < 20; ++J)
    for (int I = 0; I < 20; ++I)
      if (P[J * 20 + I] != (OnOutline(I, J) ? Black : White))
        return testing::AssertionFailure() << "cell (" << X << ", " << Y << ") pixel (" << I << ", " << J
                                           << ") is " << std::hex << P[J * 20 + I];
  return testing::AssertionSuccess();
}

// A black outline around silver crossed by black diagonals in both directions, 8 pixels apart.
testing::AssertionResult ShowsWall(int X, int Y) {
  const auto P = CellPixels(X, Y);
  auto At = [&](int I, int J) { return P[J * 20 + I]; };
  auto InsideBlack = [&](int I, int J) { return I > 0 && J > 0 && I < 19 && J < 19 && At(I, J) == Black; };
  int Blacks = 0, Silvers = 0, OnDownLines = 0, OnUpLines = 0;
  for (int J = 0; J < 20; ++J)
    for (int I = 0; I < 20; ++I) {
      if (OnOutline(I, J)) {
        if (At(I, J) != Black) return testing::AssertionFailure() << "outline broken at " << I << ", " << J;
        continue;
      }
      if (At(I, J) == Silver) {
        ++Silvers;
        continue;
      }
      if (At(I, J) != Black)
        return testing::AssertionFailure() << "inside pixel " << I << ", " << J << " is " << std::hex << At(I, J);
      ++Blacks;
      // Every hatch pixel lies on a line running on in one diagonal or the other.
      const bool Down = InsideBlack(I - 1, J - 1) || InsideBlack(I + 1, J + 1);
      const bool Up = InsideBlack(I + 1, J - 1) || InsideBlack(I - 1, J + 1);
      OnDownLines += Down;
      OnUpLines += Up;
      if (At(I - 1, J - 1) != Black && At(I + 1, J + 1) != Black && At(I + 1, J - 1) != Black &&
          At(I - 1, J + 1) != Black)
        return testing::AssertionFailure() << "stray black pixel at " << I << ", " << J;
    }
  for (int J = 1; J < 19; ++J)
    for (int I = 1; I + 8 < 19; ++I)
      if (At(I, J) != At(I + 8, J)) return testing::AssertionFailure() << "hatch not 8-periodic at " << I << ", " << J;
  if (OnDownLines < 20 || OnUpLines < 20 || Silvers < 150)
    return testing::AssertionFailure() << Blacks << " black pixels inside, " << OnDownLines << " on lines down, "
                                       << OnUpLines << " on lines up; " << Silvers << " silver";
  return testing::AssertionSuccess();
}

// ---- the window's controls ----

QAction* MenuItem(const std::string& Caption) {
  for (QAction* A : EditorForm->Widget()->findChildren<QAction*>())
    if (A->text().toStdString() == Caption && A->menu() == nullptr) return A;
  return nullptr;
}

void Choose(const std::string& Caption) {
  QAction* A = MenuItem(Caption);
  ASSERT_NE(A, nullptr) << "no menu item " << Caption;
  A->trigger();
}

void Press(Qt::MouseButton Button, int X, int Y) {
  QTest::mousePress(EditorForm->imgField.Widget(), Button, {}, QPoint(X, Y));
  QTest::mouseRelease(EditorForm->imgField.Widget(), Button, {}, QPoint(X, Y));
}

QPushButton* ButtonOfRole(QWidget* Dialog, QDialogButtonBox::ButtonRole Role) {
  for (QDialogButtonBox* Box : Dialog->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* B : Box->buttons())
      if (Box->buttonRole(B) == Role) return qobject_cast<QPushButton*>(B);
  return nullptr;
}

// Answers the modal dialogs that an action opens, one step per dialog in order, and fails the test
// instead of hanging when a dialog is left unanswered or an unexpected one stays open.
class TDialogScript {
 public:
  // A file dialog: go to the current folder, type the name into the name field, press the accept
  // button. Names are typed relative to the folder shown, as a user would: a typed absolute path
  // makes the dialog select every folder on the way as the letters come. With Here, the name is typed
  // in the folder the dialog opened in.
  TDialogScript& Type(const std::string& Name, bool Here = false) {
    Steps.push_back({true, [Name, Here](QWidget* W) {
                       if (!Here) static_cast<QFileDialog*>(W)->setDirectory(QDir::currentPath());
                       auto* Edit = W->findChild<QLineEdit*>("fileNameEdit");
                       if (!Edit) Edit = W->findChild<QLineEdit*>();
                       ASSERT_NE(Edit, nullptr) << "file dialog without a name field";
                       // Typing only counts as the user's when the name field has the focus: without it
                       // the dialog keeps an earlier selection of files and returns that.
                       W->activateWindow();
                       ASSERT_TRUE(QTest::qWaitForWindowActive(W, 2000)) << "file dialog never became active";
                       Edit->setFocus();
                       ASSERT_TRUE(Edit->hasFocus());
                       Edit->selectAll();
                       QTest::keyClicks(Edit, QString::fromStdString(Name));
                       QPushButton* Accept = ButtonOfRole(W, QDialogButtonBox::AcceptRole);
                       ASSERT_NE(Accept, nullptr);
                       ASSERT_TRUE(Accept->isEnabled()) << "accept button disabled after typing " << Name;
                       QTest::mouseClick(Accept, Qt::LeftButton);
                     }});
    return *this;
  }
  TDialogScript& Cancel() {
    Steps.push_back({true, [](QWidget* W) {
                       QPushButton* Reject = ButtonOfRole(W, QDialogButtonBox::RejectRole);
                       ASSERT_NE(Reject, nullptr);
                       QTest::mouseClick(Reject, Qt::LeftButton);
                     }});
    return *this;
  }
  // A message box: its text is kept, then Yes or No is pressed.
  TDialogScript& Answer(bool Yes) {
    Steps.push_back({false, [this, Yes](QWidget* W) {
                       auto* Box = static_cast<QMessageBox*>(W);
                       Messages.push_back(Box->text().toStdString());
                       QAbstractButton* B = Box->button(Yes ? QMessageBox::Yes : QMessageBox::No);
                       ASSERT_NE(B, nullptr) << "message box without " << (Yes ? "Yes" : "No");
                       QTest::mouseClick(B, Qt::LeftButton);
                     }});
    return *this;
  }

  void Run(const std::function<void()>& Action) {
    auto Alive = std::make_shared<bool>(true);
    bool TimedOut = false;
    std::function<void()> Poll = [&, Alive] {
      if (!*Alive) return;
      // Scheduled first: a step may open a nested modal loop, inside which polling goes on.
      QTimer::singleShot(10, Poll);
      QWidget* W = QApplication::activeModalWidget();
      if (!W || !W->isVisible() || Steps.empty()) return;
      const bool WantFile = Steps.front().ForFileDialog;
      if (WantFile ? !qobject_cast<QFileDialog*>(W) : !qobject_cast<QMessageBox*>(W)) return;
      const TStep Step = Steps.front();
      Steps.pop_front();
      Step.Act(W);
    };
    std::function<void()> Watchdog = [&, Alive] {
      if (!*Alive) return;
      if (!TimedOut) ADD_FAILURE() << "dialogs left unanswered; " << Steps.size() << " steps not taken";
      TimedOut = true;
      Steps.clear();
      while (QWidget* W = QApplication::activeModalWidget()) {
        if (auto* D = qobject_cast<QDialog*>(W)) D->reject();
        else W->close();
        if (QApplication::activeModalWidget() == W) break;
      }
      QTimer::singleShot(200, Watchdog);
    };
    QTimer::singleShot(0, Poll);
    QTimer::singleShot(10000, Watchdog);
    Action();
    *Alive = false;
    EXPECT_TRUE(Steps.empty()) << Steps.size() << " expected dialogs never came";
  }

  std::vector<std::string> Messages;

 private:
  struct TStep {
    bool ForFileDialog;
    std::function<void(QWidget*)> Act;
  };
  std::deque<TStep> Steps;
};

// ---- files ----

std::vector<char> Bytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& File, const std::vector<char>& Data) {
  std::ofstream(File, std::ios::binary).write(Data.data(), std::streamsize(Data.size()));
}

std::vector<char> Encoded(const TLevelGrid& Grid) {
  std::vector<char> Data(LevelFileSize);
  EncodeLevel(Grid, reinterpret_cast<unsigned char*>(Data.data()));
  return Data;
}

// Each case starts from the editor's state at start-up, in a folder of its own, the current one, to which
// the dialog steps go.
class EditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    EditorForm->FormCreate();
    EditorForm->FormPaint();
    EditorForm->OpenDialog1.FileName.clear();
    EditorForm->SaveDialog1.FileName.clear();
    ErrorTexts.clear();
    std::string Template = (fs::temp_directory_path() / "coilwork-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    Dir = Template;
    Home = fs::current_path();
    fs::current_path(Dir);
  }
  void TearDown() override {
    fs::current_path(Home);
    fs::remove_all(Dir);
  }

  void Save(TDialogScript Script) { Script.Run([] { Choose("Save"); }); }
  void Open(const std::string& Name) { TDialogScript().Type(Name).Run([] { Choose("Open"); }); }
  std::string In(const std::string& Name) const { return (Dir / Name).string(); }

  fs::path Dir, Home;
};

// ---- the name a save writes ----

TEST(LevelFileName, AddsDatOnlyWhenTheNameDoesNotEndInIt) {
  const struct {
    const char* Chosen;
    const char* Written;
  } Cases[] = {
      {"level1", "level1.dat"},
      {"/home/a/levels/level1", "/home/a/levels/level1.dat"},
      {"a.dat", "a.dat"},
      {"A.DAT", "A.DAT"},
      {"a.Dat", "a.Dat"},
      {"a.dat.dat", "a.dat.dat"},
      {"a.txt", "a.txt.dat"},
      {"a.da", "a.da.dat"},
      {"adat", "adat.dat"},
      {"a.datx", "a.datx.dat"},
      {"a.dat ", "a.dat .dat"},
      {"x.dat/level", "x.dat/level.dat"},
  };
  for (const auto& C : Cases) EXPECT_EQ(LevelFileName(C.Chosen), C.Written) << C.Chosen;
}

TEST_F(EditorWindow, LevelsFolderNearIsTheLevelsFolderBesideTheExecutablesFolderWhenThereIsOne) {
  const fs::path Root = Dir;
  fs::create_directories(Root / "tree" / "bin");
  fs::create_directories(Root / "tree" / "Levels");
  fs::create_directories(Root / "bare" / "bin");
  fs::create_directories(Root / "file" / "bin");
  std::ofstream(Root / "file" / "Levels") << "not a folder";
  const struct {
    fs::path ExeFolder;
    std::string Levels;
  } Cases[] = {
      {Root / "tree" / "bin", (Root / "tree" / "Levels").string() + "/"},
      {Root / "bare" / "bin", ""},
      {Root / "file" / "bin", ""},
      {Root / "gone" / "bin", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(LevelsFolderNear(C.ExeFolder.string() + "/"), C.Levels) << C.ExeFolder;
}

// ---- the window as laid out ----

TEST_F(EditorWindow, ControlsAndSettings) {
  EXPECT_EQ(EditorForm->Caption(), "EditorForm");
  EXPECT_EQ(EditorForm->stb.SimpleText(), StatusText);
  QWidget* Window = EditorForm->Widget();
  QWidget* Client = EditorForm->ClientWidget();
  EXPECT_EQ(Window->pos(), QPoint(377, 161));
  EXPECT_EQ(Client->size(), QSize(404, 422));
  EXPECT_EQ(Window->minimumSize(), Window->maximumSize()) << "the window can be resized";
  EXPECT_EQ(EditorForm->imgField.Widget()->parentWidget(), Client);
  EXPECT_EQ(EditorForm->imgField.Widget()->geometry(), QRect(1, 1, 400, 400));
  EXPECT_EQ(EditorForm->stb.Widget()->geometry(), QRect(0, 403, 404, 19));
  EXPECT_EQ(EditorForm->OpenDialog1.Filter, "Dat File|*.dat");
  EXPECT_EQ(EditorForm->SaveDialog1.Filter, "Dat File|*.dat");
  EXPECT_TRUE(EditorForm->SaveDialog1.OverwritePrompt);
  const std::string Levels = LevelsFolderNear(Application->ExeFolder());
  EXPECT_EQ(EditorForm->OpenDialog1.InitialDir, Levels);
  EXPECT_EQ(EditorForm->SaveDialog1.InitialDir, Levels);

  auto Bars = EditorForm->Widget()->findChildren<QMenuBar*>();
  ASSERT_EQ(Bars.size(), 1);
  const auto Menus = Bars[0]->actions();
  ASSERT_EQ(Menus.size(), 1);
  EXPECT_EQ(Menus[0]->text(), "Editor");
  ASSERT_NE(Menus[0]->menu(), nullptr);
  QStringList Items;
  for (QAction* A : Menus[0]->menu()->actions()) {
    Items << A->text();
    EXPECT_TRUE(A->shortcut().isEmpty()) << A->text().toStdString();
  }
  EXPECT_EQ(Items, QStringList({"Open", "Save", "Exit"}));
}

TEST_F(EditorWindow, StartsWithFourHundredEmptySquares) {
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) ASSERT_TRUE(ShowsEmpty(X, Y));
}

// ---- the mouse ----

TEST_F(EditorWindow, LeftPressMakesAWallRightPressEmptiesMiddlePressDoesNothing) {
  Press(Qt::LeftButton, 39, 0);
  EXPECT_EQ(EditorForm->Field[1][0], ccWall);
  EXPECT_TRUE(ShowsWall(1, 0));
  EXPECT_TRUE(ShowsEmpty(0, 0));
  EXPECT_TRUE(ShowsEmpty(2, 0));

  Press(Qt::MiddleButton, 39, 0);
  EXPECT_EQ(EditorForm->Field[1][0], ccWall);
  EXPECT_TRUE(ShowsWall(1, 0));

  Press(Qt::RightButton, 39, 0);
  EXPECT_EQ(EditorForm->Field[1][0], ccEmpty);
  EXPECT_TRUE(ShowsEmpty(1, 0));
  EXPECT_TRUE(ErrorTexts.empty());
}

TEST_F(EditorWindow, CornerPixelsOfTheFieldReachTheirCells) {
  Press(Qt::LeftButton, 399, 399);
  Press(Qt::LeftButton, 380, 19);
  EXPECT_EQ(EditorForm->Field[19][19], ccWall);
  EXPECT_EQ(EditorForm->Field[19][0], ccWall);
  EXPECT_TRUE(ShowsWall(19, 19));
  EXPECT_TRUE(ShowsWall(19, 0));
  EXPECT_TRUE(ShowsEmpty(18, 19));
  EXPECT_TRUE(ShowsEmpty(19, 1));
}

// Presses off the image arrive while a button is held from a press on it; none may change a cell.
TEST_F(EditorWindow, PressesOffTheImageChangeNothing) {
  Press(Qt::LeftButton, 25, 105);  // a wall at (1, 5) for the right button to miss
  const TLevelGrid Before = EditorForm->Field;
  const auto Pixels = AllPixels();
  const struct {
    Qt::MouseButton Button;
    int X, Y;
  } Cases[] = {
      {Qt::LeftButton, -1, 5},   {Qt::LeftButton, 400, 5},  {Qt::LeftButton, 5, -1},
      {Qt::LeftButton, 5, 400},  {Qt::RightButton, -1, 105}, {Qt::RightButton, 400, 105},
      {Qt::RightButton, -20, -20}, {Qt::LeftButton, 1000, 1000},
  };
  QWidget* Image = EditorForm->imgField.Widget();
  for (const auto& C : Cases) {
    // Held from a press on the image, as the platform reports such presses.
    QTest::mousePress(Image, Qt::LeftButton, {}, QPoint(200, 200));
    EditorForm->Field = Before;
    EditorForm->FormPaint();
    QTest::mousePress(Image, C.Button, {}, QPoint(C.X, C.Y));
    QTest::mouseRelease(Image, C.Button, {}, QPoint(C.X, C.Y));
    QTest::mouseRelease(Image, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(EditorForm->Field, Before) << C.X << ", " << C.Y;
    EXPECT_EQ(AllPixels(), Pixels) << C.X << ", " << C.Y;
  }
}

TEST_F(EditorWindow, DraggingPaintsNoFurtherCells) {
  QWidget* Image = EditorForm->imgField.Widget();
  QTest::mousePress(Image, Qt::LeftButton, {}, QPoint(10, 10));
  for (int X = 30; X < 200; X += 20) QTest::mouseMove(Image, QPoint(X, 10 + X / 2));
  QTest::mouseRelease(Image, Qt::LeftButton, {}, QPoint(190, 105));
  TLevelGrid Expected{};
  Expected[0][0] = ccWall;
  EXPECT_EQ(EditorForm->Field, Expected);
}

TEST_F(EditorWindow, ThePressIsOnScreenAtOnce) {
  Press(Qt::LeftButton, 39, 0);
  const QImage Shown = EditorForm->imgField.Widget()->grab().toImage();
  ASSERT_EQ(Shown.size(), QSize(400, 400));
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X)
      ASSERT_EQ(Shown.pixel(X, Y) & 0xFFFFFF, Picture().Pixel(X, Y)) << X << ", " << Y;
}

// ---- saving ----

TEST_F(EditorWindow, SaveUnderABareNameWritesItsDatFile) {
  Press(Qt::LeftButton, 39, 0);
  Press(Qt::LeftButton, 385, 215);
  const TLevelGrid Drawn = EditorForm->Field;
  Save(TDialogScript().Type("level1"));
  ASSERT_TRUE(fs::exists(In("level1.dat")));
  EXPECT_FALSE(fs::exists(In("level1")));
  EXPECT_EQ(fs::file_size(In("level1.dat")), 1600u);
  EXPECT_EQ(Bytes(In("level1.dat")), Encoded(Drawn));

  // Opening it brings the same walls back onto a cleared drawing.
  Press(Qt::RightButton, 39, 0);
  Open("level1.dat");
  EXPECT_EQ(EditorForm->Field, Drawn);
  EXPECT_TRUE(ShowsWall(1, 0));
  EXPECT_TRUE(ShowsWall(19, 10));
  EXPECT_TRUE(ErrorTexts.empty());
}

// The prompt asks about the file that will really be written, whether typed with its extension or without.
TEST_F(EditorWindow, SaveOverAnExistingLevelAsksFirst) {
  const struct {
    const char* Typed;
    bool Replace;
  } Cases[] = {{"a.dat", true}, {"a", true}, {"a.dat", false}, {"a", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Typed) + (C.Replace ? " replaced" : " kept"));
    TLevelGrid Old{};
    Old[7][7] = ccWall;
    WriteBytes(In("a.dat"), Encoded(Old));
    EditorForm->Field = TLevelGrid{};
    Press(Qt::LeftButton, 39, 0);

    TDialogScript Script;
    Script.Type(C.Typed).Answer(C.Replace);
    if (!C.Replace) Script.Cancel();
    Save(Script);

    ASSERT_EQ(Script.Messages.size(), 1u);
    EXPECT_NE(Script.Messages[0].find("a.dat"), std::string::npos) << Script.Messages[0];
    EXPECT_EQ(Bytes(In("a.dat")), Encoded(C.Replace ? EditorForm->Field : Old));
    EXPECT_FALSE(fs::exists(In("a.dat.dat")));
    EXPECT_FALSE(fs::exists(In("a")));
    EXPECT_TRUE(ErrorTexts.empty());
  }
}

TEST_F(EditorWindow, CancelledDialogsDoNothing) {
  Press(Qt::LeftButton, 39, 0);
  const TLevelGrid Drawn = EditorForm->Field;
  const auto Pixels = AllPixels();
  TDialogScript().Cancel().Run([] { Choose("Save"); });
  TDialogScript().Cancel().Run([] { Choose("Open"); });
  EXPECT_TRUE(fs::is_empty(Dir));
  EXPECT_EQ(EditorForm->Field, Drawn);
  EXPECT_EQ(AllPixels(), Pixels);
  EXPECT_TRUE(ErrorTexts.empty());
}

// ---- opening ----

// Snake and food codes come only from files written by other means: shown as nothing, kept as they are.
TEST_F(EditorWindow, OtherCodesStayUnpaintedAndAreSavedBack) {
  Press(Qt::LeftButton, 65, 85);  // (3, 4) is a wall on screen before the open
  const auto WallBefore = CellPixels(3, 4);
  const auto EmptyBefore = CellPixels(5, 6);
  TLevelGrid Level{};
  Level[3][4] = ccBody;
  Level[5][6] = ccFood;
  Level[0][19] = ccWall;
  Level[10][0] = -7;
  WriteBytes(In("played.dat"), Encoded(Level));

  Open("played.dat");
  EXPECT_EQ(EditorForm->Field, Level);
  EXPECT_EQ(CellPixels(3, 4), WallBefore);
  EXPECT_EQ(CellPixels(5, 6), EmptyBefore);
  EXPECT_TRUE(ShowsWall(0, 19));
  EXPECT_TRUE(ShowsEmpty(1, 19));

  Save(TDialogScript().Type("copy.dat"));
  EXPECT_EQ(Bytes(In("copy.dat")), Bytes(In("played.dat")));
  EXPECT_TRUE(ErrorTexts.empty());
}

// A failed open or save is reported, leaves the drawing exactly as it was, and the editor carries on.
TEST_F(EditorWindow, FailuresReachTheErrorBoxAndKeepTheDrawing) {
  std::vector<char> Short = Encoded(TLevelGrid{});
  Short.back() = 1;
  Short.resize(LevelFileSize - 1);
  WriteBytes(In("short.dat"), Short);
  const struct {
    const char* Menu;
    const char* Typed;
    const char* Error;
  } Cases[] = {
      {"Open", "missing.dat", "File not found."},
      {"Open", "short.dat", "Read beyond end of file."},
      {"Save", "no-such-folder/level1", "Invalid filename."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    ErrorTexts.clear();
    Press(Qt::LeftButton, 39, 0);
    Press(Qt::LeftButton, 105, 305);
    const TLevelGrid Drawn = EditorForm->Field;
    const auto Pixels = AllPixels();
    const std::string Menu = C.Menu;
    TDialogScript().Type(C.Typed).Run([&] { Choose(Menu); });
    EXPECT_EQ(ErrorTexts, std::vector<std::string>{C.Error});
    EXPECT_EQ(EditorForm->Field, Drawn);
    EXPECT_EQ(AllPixels(), Pixels);
    Press(Qt::RightButton, 39, 0);
    EXPECT_TRUE(ShowsEmpty(1, 0)) << "the editor no longer answers the mouse";
  }
  EXPECT_FALSE(fs::exists(In("no-such-folder")));
}

// ---- from the editor into the game ----

class FirstCell final : public TRandomSource {
 public:
  int32_t Random(int32_t) override { return 0; }
};

// Saved without browsing, from a dialog that starts in the Levels folder beside the editor's folder, as the
// editor sets its dialogs up in an installed tree.
TEST_F(EditorWindow, ASavedLevelIsListedAndPlayable) {
  const fs::path Levels = Dir / "Levels";
  fs::create_directories(Levels);
  fs::create_directories(Dir / "bin");
  EditorForm->SaveDialog1.InitialDir = LevelsFolderNear((Dir / "bin").string() + "/");
  Press(Qt::LeftButton, 185, 145);  // a wall at (9, 7), four cells ahead of the snake's head
  Save(TDialogScript().Type("walled", true));

  TForm Chooser;
  TFileListBox List(Chooser);
  List.SetMask("*.dat");
  List.SetDirectory(Levels.string() + "/");
  ASSERT_EQ(List.Items(), std::vector<std::string>{"walled.dat"});
  List.SetItemIndex(0);

  FirstCell Random;
  TGameRules Game(Random);
  LoadLevel(List.FileName(), Game.Field);
  Game.StartGame();
  for (int Step = 1; Step <= 3; ++Step) ASSERT_EQ(Game.Tick(), TTickOutcome::Stepped) << Step;
  EXPECT_EQ(Game.Body[1], (TGridPoint{8, 7}));
  EXPECT_EQ(Game.Tick(), TTickOutcome::GameOver);
}

// ---- leaving ----

TEST_F(EditorWindow, ExitEndsTheProgramAtOnce) {
  bool TimedOut = false;
  QTimer::singleShot(0, [] { Choose("Exit"); });
  QTimer::singleShot(10000, [&] {
    TimedOut = true;
    QApplication::exit(1);
  });
  Application->Run();
  EXPECT_FALSE(TimedOut) << "Exit did not end the message loop";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  HoldQtMessagesUntilAFailure();
  TApplication App(argc, argv);
  App.ErrorBox = [](const std::string&, const std::string& Text) { ErrorTexts.push_back(Text); };
  App.CreateForm(EditorForm);
  EditorForm->Show();
  return RUN_ALL_TESTS();
}
