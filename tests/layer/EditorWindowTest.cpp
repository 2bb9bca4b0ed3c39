// Coilwork's real window driven as a user does on every layer: presses on the cells' edge pixels and off the image,
// the keys' cell cursor, the file dialogs answered, the overwrite question, the error box on a bad file; checked in its picture, on screen
// and in the files.
#include "LayerDriver.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Editor.h"
#include "GameRules.h"
#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

constexpr TColor Silver = clSilver, Black = clBlack, White = clWhite;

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
  std::vector<TColor> Pixels;
  for (int Y = 0; Y < Picture().Height(); ++Y)
    for (int X = 0; X < Picture().Width(); ++X) Pixels.push_back(Picture().Pixel(X, Y));
  return Pixels;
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
      OnDownLines += InsideBlack(I - 1, J - 1) || InsideBlack(I + 1, J + 1);
      OnUpLines += InsideBlack(I + 1, J - 1) || InsideBlack(I - 1, J + 1);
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

std::vector<char> Bytes(const std::string& File) {
  std::ifstream In(SystemPath(File), std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& File, const std::vector<char>& Data) {
  std::ofstream(SystemPath(File), std::ios::binary).write(Data.data(), std::streamsize(Data.size()));
}

std::vector<char> Encoded(const TLevelGrid& Grid) {
  std::vector<char> Data(LevelFileSize);
  EncodeLevel(Grid, reinterpret_cast<unsigned char*>(Data.data()));
  return Data;
}

bool Exists(const std::string& File) { return fs::exists(SystemPath(File)); }

// The keys' cursor: a blue frame 2 pixels wide, 2 pixels inside the cell's outline, the cell's own pixels within.
constexpr TColor CursorBlue = 0x0000FF;

testing::AssertionResult ShowsCursor(int X, int Y) {
  const auto P = CellPixels(X, Y);
  for (int J = 0; J < 20; ++J)
    for (int I = 0; I < 20; ++I) {
      const bool InFrame = I >= 2 && I < 18 && J >= 2 && J < 18 && !(I >= 4 && I < 16 && J >= 4 && J < 16);
      if ((P[J * 20 + I] == CursorBlue) != InFrame)
        return testing::AssertionFailure() << "cell (" << X << ", " << Y << ") pixel (" << I << ", " << J
                                           << ") is " << std::hex << P[J * 20 + I];
    }
  return testing::AssertionSuccess();
}

// Where the picture shows the cursor, if anywhere.
std::vector<std::pair<int, int>> CursorsShown() {
  std::vector<std::pair<int, int>> At;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      if (Picture().Pixel(20 * X + 2, 20 * Y + 2) == CursorBlue) At.emplace_back(X, Y);
  return At;
}

// Each case has an editor as at start-up, shown and active, whose dialogs open in a folder of the case's own, where
// the names are typed.
class EditorWindow : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Form = std::make_unique<TEditorForm>();
    EditorForm = Form.get();
    Form->FormCreate();
    // Input reaches the window in its own time on some layers: each press is waited for where it arrives.
    Form->imgField.OnMouseDown = [this, Handler = Form->imgField.OnMouseDown](TMouseButton Button, TShiftState Shift,
                                                                              int X, int Y) {
      ++Presses;
      Handler(Button, Shift, X, Y);
    };
    Form->imgField.OnKeyDown = [this, Handler = Form->imgField.OnKeyDown](int Key, TShiftState Shift) {
      ++KeysHeard;
      Handler(Key, Shift);
    };
    Form->OpenDialog1.InitialDir = Form->SaveDialog1.InitialDir = Scratch.In("");
    ShowActive(*Form);
    Form->FormPaint();
  }
  void TearDown() override {
    EditorForm = nullptr;
    Form.reset();
  }

  // At a pixel of the image, which may lie off it.
  void PointAtImage(int X, int Y) {
    const TRect Image = BoundsOf(Form->imgField);
    PointAt(*Form, Image.Left + X, Image.Top + Y);
  }
  void Down(TMouseButton Button) {
    const int Before = Presses;
    MouseButton(Button, true);
    ASSERT_TRUE(WaitUntil([&] { return Presses > Before; })) << "the press never reached the image";
  }
  void Press(TMouseButton Button, int X, int Y) {
    PointAtImage(X, Y);
    Down(Button);
    MouseButton(Button, false);
  }
  // The field given the keyboard as a user does, by Tab past whatever stops come before it (the page's menu is one),
  // where showing the window has not given it already.
  void TabToField() {
    for (int Tabs = 0; Tabs < 4 && !HasFocus(Form->imgField); ++Tabs) {
      PressKeys({VK_TAB});
      WaitUntil([&] { return HasFocus(Form->imgField); }, 500);
    }
    ASSERT_TRUE(HasFocus(Form->imgField)) << "Tab never reached the field";
  }
  // Keys pressed one by one on the field, each waited for where it arrives.
  void Keys(std::initializer_list<int> Pressed) {
    for (const int Key : Pressed) {
      const int Before = KeysHeard;
      PressKeys({Key});
      ASSERT_TRUE(WaitUntil([&] { return KeysHeard > Before; })) << "key " << Key << " never reached the field";
    }
  }
  // The menu's items as the layer calls them when chosen: inside its guard, which shows what they throw.
  void Choose(TMenuItem& Item, std::vector<TModalStep> Steps) {
    AnswerModals(std::move(Steps), [&] { Application->Guard(Item.OnClick); });
  }
  void Save(std::vector<TModalStep> Steps) { Choose(Form->Save1, std::move(Steps)); }
  void Open(std::vector<TModalStep> Steps) { Choose(Form->Open1, std::move(Steps)); }

  TScratchFolder Scratch;
  std::unique_ptr<TEditorForm> Form;
  int Presses = 0;
  int KeysHeard = 0;
};

TEST_F(EditorWindow, LaysOutTheImageAndTheStatusBarAndSetsUpTheDialogs) {
  const TRect Image = BoundsOf(Form->imgField), Bar = BoundsOf(Form->stb);
  EXPECT_EQ((std::vector<int>{Image.Left, Image.Top, Image.Right, Image.Bottom}), (std::vector<int>{1, 1, 401, 401}));
  EXPECT_EQ((std::vector<int>{Bar.Left, Bar.Top, Bar.Right, Bar.Bottom}), (std::vector<int>{0, 403, 404, 422}));
  EXPECT_EQ(Form->stb.SimpleText(), "Left mouse button = WALL, right mouse button = EMPTY");
  EXPECT_EQ(Form->OpenDialog1.Filter, "Dat File|*.dat");
  EXPECT_EQ(Form->SaveDialog1.Filter, "Dat File|*.dat");
  EXPECT_TRUE(Form->SaveDialog1.OverwritePrompt);
}

TEST_F(EditorWindow, StartsWithFourHundredEmptySquares) {
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) ASSERT_TRUE(ShowsEmpty(X, Y));
}

// ---- the mouse ----

TEST_F(EditorWindow, LeftPressMakesAWallRightPressEmptiesMiddlePressDoesNothing) {
  Press(mbLeft, 39, 0);
  EXPECT_EQ(Form->Field[1][0], ccWall);
  EXPECT_TRUE(ShowsWall(1, 0));
  EXPECT_TRUE(ShowsEmpty(0, 0));
  EXPECT_TRUE(ShowsEmpty(2, 0));

  Press(mbMiddle, 39, 0);
  EXPECT_EQ(Form->Field[1][0], ccWall);
  EXPECT_TRUE(ShowsWall(1, 0));

  Press(mbRight, 39, 0);
  EXPECT_EQ(Form->Field[1][0], ccEmpty);
  EXPECT_TRUE(ShowsEmpty(1, 0));
  EXPECT_TRUE(Shown.Boxes.empty());
}

// The first and last pixel of a cell in each direction belong to it, at the field's corners too.
TEST_F(EditorWindow, EdgePixelsReachTheirCells) {
  const struct {
    int X, Y;
    int CellX, CellY;
  } Cases[] = {{0, 0, 0, 0}, {399, 399, 19, 19}, {380, 19, 19, 0}, {19, 380, 0, 19}, {20, 39, 1, 1}, {219, 200, 10, 10}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + ", " + std::to_string(C.Y));
    Form->Field = TLevelGrid{};
    Form->FormPaint();
    Press(mbLeft, C.X, C.Y);
    TLevelGrid Expected{};
    Expected[C.CellX][C.CellY] = ccWall;
    EXPECT_EQ(Form->Field, Expected);
    EXPECT_TRUE(ShowsWall(C.CellX, C.CellY));
  }
}

// Presses off the image arrive while a button is held from a press on it; none may change a cell.
TEST_F(EditorWindow, PressesOffTheImageWhileAButtonIsHeldChangeNothing) {
  Press(mbLeft, 25, 105);  // a wall at (1, 5) for the right button to miss
  const TLevelGrid Before = Form->Field;
  const struct {
    TMouseButton Button;
    int X, Y;
  } Cases[] = {
      {mbLeft, -1, 5}, {mbLeft, 400, 5}, {mbLeft, 5, -1}, {mbLeft, 5, 400}, {mbRight, -1, 105}, {mbRight, 400, 105},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + ", " + std::to_string(C.Y));
    PointAtImage(200, 200);
    Down(mbMiddle);
    Form->Field = Before;
    Form->FormPaint();
    const auto Pixels = AllPixels();
    Press(C.Button, C.X, C.Y);
    PointAtImage(200, 200);
    MouseButton(mbMiddle, false);
    EXPECT_EQ(Form->Field, Before);
    EXPECT_EQ(AllPixels(), Pixels);
  }
}

TEST_F(EditorWindow, DraggingPaintsNoFurtherCells) {
  PointAtImage(10, 10);
  Down(mbLeft);
  for (int X = 30; X < 200; X += 20) PointAtImage(X, 10 + X / 2);
  MouseButton(mbLeft, false);
  Press(mbMiddle, 300, 300);  // comes after every move, and changes nothing itself
  TLevelGrid Expected{};
  Expected[0][0] = ccWall;
  EXPECT_EQ(Form->Field, Expected);
}

TEST_F(EditorWindow, ThePressIsOnScreenAtOnce) {
  Press(mbLeft, 39, 0);
  const TRect Image = BoundsOf(Form->imgField);
  const TShot Shot = ScreenShot(*Form);
  ASSERT_GE(Shot.Width, Image.Right);
  ASSERT_GE(Shot.Height, Image.Bottom);
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X)
      ASSERT_EQ(Shot.At(Image.Left + X, Image.Top + Y), Picture().Pixel(X, Y)) << X << ", " << Y;
}

// ---- the keyboard ----

// A click gives the field the focus, as Tab does, but the picture stays the mouse's: no cursor.
TEST_F(EditorWindow, AClickGivesTheFieldTheFocusAndShowsNoCursor) {
  Press(mbLeft, 39, 0);
  Press(mbLeft, 215, 145);
  EXPECT_TRUE(HasFocus(Form->imgField));
  EXPECT_FALSE(Form->CursorShown);
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) ASSERT_TRUE(Form->Field[X][Y] == ccWall ? ShowsWall(X, Y) : ShowsEmpty(X, Y));
}

// From the top left corner; the arrows stop at the field's edges. The picture shows the cursor in one cell only.
TEST_F(EditorWindow, ArrowsMoveTheCursorAndStopAtTheEdges) {
  TabToField();
  constexpr int L = VK_LEFT, R = VK_RIGHT, U = VK_UP, D = VK_DOWN;
  const struct {
    std::vector<int> Pressed;
    int X, Y;
  } Cases[] = {
      {{L, U}, 0, 0},
      {{R, R, R, D, D}, 3, 2},
      {{R, R, L, D, U, D}, 1, 1},
      {std::vector<int>(21, R), 19, 0},
      {std::vector<int>(22, D), 0, 19},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + ", " + std::to_string(C.Y));
    Form->Cursor = {0, 0};
    for (const int Key : C.Pressed) Keys({Key});
    EXPECT_EQ(Form->Cursor, (TGridPoint{C.X, C.Y}));
    EXPECT_EQ(CursorsShown(), (std::vector<std::pair<int, int>>{{C.X, C.Y}}));
    EXPECT_TRUE(ShowsCursor(C.X, C.Y));
    EXPECT_EQ(Form->Field, TLevelGrid{});
  }
  Keys({R});  // the cell it leaves shows its square again
  EXPECT_TRUE(ShowsEmpty(0, 19));
  EXPECT_TRUE(Shown.Boxes.empty());
}

// As the left and right buttons do; the cell shows its wall or its emptiness once the cursor moves on.
TEST_F(EditorWindow, SpaceAndEnterMakeAWallDeleteAndBackspaceEmptyTheCell) {
  TabToField();
  const struct {
    int Key;
    int32_t Before, After;
  } Cases[] = {
      {VK_SPACE, ccEmpty, ccWall}, {VK_RETURN, ccEmpty, ccWall}, {VK_SPACE, ccWall, ccWall},
      {VK_DELETE, ccWall, ccEmpty}, {VK_BACK, ccWall, ccEmpty}, {VK_DELETE, ccEmpty, ccEmpty},
      {VK_SPACE, ccFood, ccWall}, {VK_DELETE, ccBody, ccEmpty}, {'A', ccWall, ccWall},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Key) + " on " + std::to_string(C.Before));
    Form->Field = TLevelGrid{};
    Form->Field[5][7] = C.Before;
    Form->Cursor = {5, 7};
    Form->FormPaint();
    Keys({C.Key});
    EXPECT_EQ(Form->Field[5][7], C.After);
    TLevelGrid Others = Form->Field;
    Others[5][7] = ccEmpty;
    EXPECT_EQ(Others, TLevelGrid{});
    Keys({VK_RIGHT});
    EXPECT_TRUE(ShowsCursor(6, 7));
    if (C.After == ccWall) EXPECT_TRUE(ShowsWall(5, 7));
    else EXPECT_TRUE(ShowsEmpty(5, 7));
  }
  EXPECT_TRUE(Shown.Boxes.empty());
}

// A cell holding a code the editor does not paint keeps its pixels; the cursor passing over it takes its frame away.
TEST_F(EditorWindow, TheCursorLeavesAnUnpaintedCellAsItWas) {
  Press(mbLeft, 25, 5);  // a wall at (1, 0) on screen, then a snake's cell there that nothing repaints
  Form->Field[1][0] = ccBody;
  Form->FormPaint();
  const auto Before = CellPixels(1, 0);
  TabToField();
  Form->Cursor = {0, 0};
  Keys({VK_RIGHT});
  EXPECT_EQ(Form->Cursor, (TGridPoint{1, 0}));
  EXPECT_NE(CellPixels(1, 0), Before);
  Keys({VK_RIGHT});
  EXPECT_EQ(CellPixels(1, 0), Before);
  EXPECT_EQ(Form->Field[1][0], ccBody);
}

// ---- saving ----

TEST_F(EditorWindow, SaveUnderABareNameWritesItsDatFile) {
  Press(mbLeft, 39, 0);
  Press(mbLeft, 385, 215);
  const TLevelGrid Drawn = Form->Field;
  Save({TypeFileName("level1")});
  ASSERT_TRUE(Exists(Scratch.In("level1.dat")));
  EXPECT_FALSE(Exists(Scratch.In("level1")));
  EXPECT_EQ(Bytes(Scratch.In("level1.dat")), Encoded(Drawn));

  // Opening it brings the same walls back onto a cleared drawing.
  Press(mbRight, 39, 0);
  Open({TypeFileName("level1.dat")});
  EXPECT_EQ(Form->Field, Drawn);
  EXPECT_TRUE(ShowsWall(1, 0));
  EXPECT_TRUE(ShowsWall(19, 10));
  EXPECT_TRUE(Shown.Boxes.empty());
}

// The question is about the file that will really be written, whether typed with its extension or without; No
// brings the dialog back, where a cancel writes nothing.
TEST_F(EditorWindow, SaveOverAnExistingLevelAsksFirst) {
  const struct {
    const char* Typed;
    bool Replace;
  } Cases[] = {{"a.dat", true}, {"a", true}, {"a.dat", false}, {"a", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Typed) + (C.Replace ? " replaced" : " kept"));
    TLevelGrid Old{};
    Old[7][7] = ccWall;
    WriteBytes(Scratch.In("a.dat"), Encoded(Old));
    Form->Field = TLevelGrid{};
    Press(mbLeft, 39, 0);

    std::string Asked;
    std::vector<TModalStep> Steps = {TypeFileName(C.Typed), AnswerQuestion(C.Replace, &Asked)};
    if (!C.Replace) Steps.push_back(CancelFileDialog());
    Save(Steps);

    EXPECT_EQ(Asked, "a.dat already exists.\nDo you want to replace it?");
    EXPECT_EQ(Bytes(Scratch.In("a.dat")), Encoded(C.Replace ? Form->Field : Old));
    EXPECT_FALSE(Exists(Scratch.In("a.dat.dat")));
    EXPECT_FALSE(Exists(Scratch.In("a")));
    EXPECT_TRUE(Shown.Boxes.empty());
  }
}

TEST_F(EditorWindow, CancelledDialogsDoNothing) {
  Press(mbLeft, 39, 0);
  const TLevelGrid Drawn = Form->Field;
  const auto Pixels = AllPixels();
  Save({CancelFileDialog()});
  Open({CancelFileDialog()});
  EXPECT_TRUE(fs::is_empty(SystemPath(Scratch.Path())));
  EXPECT_EQ(Form->Field, Drawn);
  EXPECT_EQ(AllPixels(), Pixels);
  EXPECT_TRUE(Shown.Boxes.empty());
}

// ---- opening ----

// Snake and food codes come only from files written by other means: shown as nothing, kept as they are.
TEST_F(EditorWindow, OtherCodesStayUnpaintedAndAreSavedBack) {
  Press(mbLeft, 65, 85);  // (3, 4) is a wall on screen before the open
  const auto WallBefore = CellPixels(3, 4);
  const auto EmptyBefore = CellPixels(5, 6);
  TLevelGrid Level{};
  Level[3][4] = ccBody;
  Level[5][6] = ccFood;
  Level[0][19] = ccWall;
  Level[10][0] = -7;
  WriteBytes(Scratch.In("played.dat"), Encoded(Level));

  Open({TypeFileName("played.dat")});
  EXPECT_EQ(Form->Field, Level);
  EXPECT_EQ(CellPixels(3, 4), WallBefore);
  EXPECT_EQ(CellPixels(5, 6), EmptyBefore);
  EXPECT_TRUE(ShowsWall(0, 19));
  EXPECT_TRUE(ShowsEmpty(1, 19));

  Save({TypeFileName("copy.dat")});
  EXPECT_EQ(Bytes(Scratch.In("copy.dat")), Bytes(Scratch.In("played.dat")));
  EXPECT_TRUE(Shown.Boxes.empty());
}

// A failed open or save reaches the error box, leaves the drawing exactly as it was, and the editor carries on.
TEST_F(EditorWindow, FailuresReachTheErrorBoxAndKeepTheDrawing) {
  std::vector<char> Short = Encoded(TLevelGrid{});
  Short.back() = 1;
  Short.resize(LevelFileSize - 1);
  WriteBytes(Scratch.In("short.dat"), Short);
  const struct {
    bool Save;
    std::string Typed;
    const char* Error;
    bool NeedsFolders;  // a name in another folder, which the page's one-folder dialogs do not take
  } Cases[] = {
      {false, "missing.dat", "File not found.", false},
      {false, "short.dat", "Read beyond end of file.", false},
      {true, Scratch.In("no-such-folder") + PathDelim + "level1", "Invalid filename.", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    if (C.NeedsFolders && !Layer.NoFoldersInDialogs.empty()) continue;
    Shown.Clear();
    Press(mbLeft, 39, 0);
    Press(mbLeft, 105, 305);
    const TLevelGrid Drawn = Form->Field;
    const auto Pixels = AllPixels();
    if (C.Save) Save({TypeFileName(C.Typed)});
    else Open({TypeFileName(C.Typed)});
    ASSERT_EQ(Shown.Boxes.size(), 1u);
    EXPECT_EQ(Shown.Boxes[0].first, Layer.TestTitle);
    EXPECT_EQ(Shown.Boxes[0].second, C.Error);
    EXPECT_EQ(Form->Field, Drawn);
    EXPECT_EQ(AllPixels(), Pixels);
    Press(mbRight, 39, 0);
    EXPECT_TRUE(ShowsEmpty(1, 0)) << "the editor no longer answers the mouse";
  }
  EXPECT_FALSE(Exists(Scratch.In("no-such-folder")));
}

// ---- from the editor into the game ----

class FirstCell final : public TRandomSource {
 public:
  int32_t Random(int32_t) override { return 0; }
};

// The game started on the level: the snake steps three times and dies on the wall at (9, 7).
void ExpectWallFourCellsAhead(const std::string& File) {
  FirstCell Random;
  TGameRules Game(Random);
  LoadLevel(File, Game.Field);
  Game.StartGame();
  for (int Step = 1; Step <= 3; ++Step) ASSERT_EQ(Game.Tick(), TTickOutcome::Stepped) << Step;
  EXPECT_EQ(Game.Body[1], (TGridPoint{8, 7}));
  EXPECT_EQ(Game.Tick(), TTickOutcome::GameOver);
}

// Saved without browsing from a dialog that starts in the Levels folder beside the editor's folder, as the editor
// sets its dialogs up in an installed tree: the game lists the level and plays it.
TEST_F(EditorWindow, ASavedLevelIsListedAndPlayable) {
  Scratch.MakeFolder("Levels");
  Scratch.MakeFolder("bin");
  const std::string Levels = ProgramLevelsFolder(Scratch.In("bin") + PathDelim);
  ASSERT_EQ(Levels, Scratch.In("Levels") + PathDelim);
  Form->SaveDialog1.InitialDir = Levels;
  Press(mbLeft, 185, 145);  // a wall at (9, 7), four cells ahead of the snake's head
  Save({TypeFileName("walled")});

  TForm Chooser;
  TFileListBox List(Chooser);
  List.SetMask("*.dat");
  List.SetDirectory(Levels);
  ASSERT_EQ(List.Items(), std::vector<std::string>{"walled.dat"});
  List.SetItemIndex(0);

  ExpectWallFourCellsAhead(List.FileName());
}

// The same level drawn with the keys alone: the cursor from its corner to (9, 7), Space, and saved.
TEST_F(EditorWindow, ALevelDrawnByKeysAloneIsSavedAndPlayable) {
  TabToField();
  for (int I = 0; I < 9; ++I) Keys({VK_RIGHT});
  for (int I = 0; I < 7; ++I) Keys({VK_DOWN});
  Keys({VK_SPACE});
  TLevelGrid Expected{};
  Expected[9][7] = ccWall;
  EXPECT_EQ(Form->Field, Expected);
  EXPECT_EQ(Presses, 0);
  Save({TypeFileName("keyed")});
  ExpectWallFourCellsAhead(Scratch.In("keyed.dat"));
}

}  // namespace
