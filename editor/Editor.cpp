// Coilwork's window: its controls, the mouse and the keys that set walls and empty cells, painting, open and save.
#include "Editor.h"

#include <algorithm>
#include <cctype>

TEditorForm* EditorForm = nullptr;

namespace {

const std::string LevelExtension = ".dat";
const std::string LevelFilter = "Dat File|*.dat";
// The keyboard's cell cursor: a frame this wide, this far inside the cell's outline, in a colour the cells never
// hold, so that it shows on white and on the hatched silver alike.
constexpr TColor CursorColor = 0x0000FF;
constexpr int CursorInset = 2, CursorWidth = 2;

TRect CellRect(int X, int Y) {
  return {CellPixels * X, CellPixels * Y, CellPixels * X + CellPixels, CellPixels * Y + CellPixels};
}

bool EndsWithNoCase(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() &&
         std::equal(Tail.begin(), Tail.end(), Text.end() - Tail.size(), [](char A, char B) {
           return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
         });
}

}  // namespace

std::string LevelFileName(const std::string& Chosen) {
  return EndsWithNoCase(Chosen, LevelExtension) ? Chosen : Chosen + LevelExtension;
}

std::string CellDescription(int X, int Y, int32_t Code) {
  const char* Holds = Code == ccEmpty ? "empty" : Code == ccWall ? "wall" : "other";
  return "column " + std::to_string(X) + ", row " + std::to_string(Y) + ", " + Holds;
}

TEditorForm::TEditorForm() {
  SetCaption("EditorForm");
  SetPosition(377, 161);
  SetClientSize(404, 422);
  SetBorderStyle(bsSingleFixed);
  SetColor(true);
  SetFont(TFont{});

  imgField.SetBounds(1, 1, FieldPixels, FieldPixels);
  imgField.OnMouseDown = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
    imgFieldMouseDown(Button, Shift, X, Y);
  };
  imgField.OnKeyDown = [this](int Key, TShiftState Shift) { imgFieldKeyDown(Key, Shift); };
  imgField.OnFocusChange = [this](bool Focused, bool ByKeyboard) { imgFieldFocusChange(Focused, ByKeyboard); };
  stb.SetBounds(0, 403, 404, 19);

  Open1.OnClick = [this] { Open1Click(); };
  Save1.OnClick = [this] { Save1Click(); };
  Exit1.OnClick = [this] { Exit1Click(); };
  Editor1.Add(Open1);
  Editor1.Add(Save1);
  Editor1.Add(Exit1);
  MainMenu1.Add(Editor1);

  OpenDialog1.Filter = LevelFilter;
  SaveDialog1.Filter = LevelFilter;
  // Saving may now replace the very file the user picked, or the .dat file a bare name stands for.
  SaveDialog1.OverwritePrompt = true;
  SaveDialog1.Resolve = LevelFileName;
}

void TEditorForm::FormCreate() {
  Field = TLevelGrid{};
  SetDoubleBuffered(true);
  stb.SetSimpleText("Left mouse button = WALL, right mouse button = EMPTY");
  // A level saved without browsing lands where the game lists it; without such a folder the system chooses.
  const std::string Levels = Application->LevelsFolder();
  OpenDialog1.InitialDir = SaveDialog1.InitialDir = DirectoryExists(Levels) ? Levels : std::string();
  // The field is drawn by keys as well as by the mouse.
  imgField.SetTabStop(true);
  Cursor = {0, 0};
  CursorShown = false;
  Describe();
}

void TEditorForm::FormPaint() {
  TCanvas& Canvas = imgField.Canvas();
  HideCursor(Canvas);
  auto Pass = [this](int32_t Code, auto Draw) {
    for (int X = 0; X < GridSize; ++X)
      for (int Y = 0; Y < GridSize; ++Y)
        if (Field[X][Y] == Code) Draw(CellRect(X, Y));
  };
  Canvas.Brush = {clSilver, bsSolid};
  Pass(ccWall, [&](const TRect& R) { Canvas.FillRect(R); });
  Canvas.Brush = {clBlack, bsDiagCross};
  Pass(ccWall, [&](const TRect& R) { Canvas.Rectangle(R); });
  Canvas.Pen.Color = clBlack;
  Canvas.Brush = {clWhite, bsSolid};
  Pass(ccEmpty, [&](const TRect& R) { Canvas.Rectangle(R); });
  if (CursorShown) DrawCursor(Canvas);
}

void TEditorForm::HideCursor(TCanvas& Canvas) {
  for (const TUnder& P : UnderCursor) {
    Canvas.Brush = {P.Color, bsSolid};
    Canvas.FillRect({P.X, P.Y, P.X + 1, P.Y + 1});
  }
  UnderCursor.clear();
}

void TEditorForm::DrawCursor(TCanvas& Canvas) {
  const TRect Cell = CellRect(Cursor.X, Cursor.Y);
  const TRect Outer{Cell.Left + CursorInset, Cell.Top + CursorInset, Cell.Right - CursorInset,
                    Cell.Bottom - CursorInset};
  const TRect Inner{Outer.Left + CursorWidth, Outer.Top + CursorWidth, Outer.Right - CursorWidth,
                    Outer.Bottom - CursorWidth};
  const TBitmap& Picture = *imgField.Bitmap();
  for (int Y = Outer.Top; Y < Outer.Bottom; ++Y)
    for (int X = Outer.Left; X < Outer.Right; ++X)
      if (X < Inner.Left || X >= Inner.Right || Y < Inner.Top || Y >= Inner.Bottom)
        UnderCursor.push_back({X, Y, Picture.Pixel(X, Y)});
  Canvas.Brush = {CursorColor, bsSolid};
  Canvas.FillRect({Outer.Left, Outer.Top, Outer.Right, Inner.Top});
  Canvas.FillRect({Outer.Left, Inner.Bottom, Outer.Right, Outer.Bottom});
  Canvas.FillRect({Outer.Left, Inner.Top, Inner.Left, Inner.Bottom});
  Canvas.FillRect({Inner.Right, Inner.Top, Outer.Right, Inner.Bottom});
}

void TEditorForm::Describe() { imgField.SetAccessibleText(CellDescription(Cursor.X, Cursor.Y, Field[Cursor.X][Cursor.Y])); }

void TEditorForm::imgFieldMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  // Presses off the image still arrive while a button is held from a press on it.
  if (X < 0 || X >= FieldPixels || Y < 0 || Y >= FieldPixels) return;
  int32_t& Cell = Field[X / CellPixels][Y / CellPixels];
  switch (Button) {
    case mbLeft: Cell = ccWall; break;
    case mbRight: Cell = ccEmpty; break;
    default: return;
  }
  // The keys carry on from the cell the mouse set last.
  Cursor = {X / CellPixels, Y / CellPixels};
  FormPaint();
  Describe();
}

// Arrows stop at the field's edges: a screen reader's user hears the same cell again rather than a jump across.
void TEditorForm::imgFieldKeyDown(int Key, TShiftState) {
  int32_t& Cell = Field[Cursor.X][Cursor.Y];
  switch (Key) {
    case VK_LEFT: Cursor.X = std::max(Cursor.X - 1, 0); break;
    case VK_RIGHT: Cursor.X = std::min(Cursor.X + 1, GridSize - 1); break;
    case VK_UP: Cursor.Y = std::max(Cursor.Y - 1, 0); break;
    case VK_DOWN: Cursor.Y = std::min(Cursor.Y + 1, GridSize - 1); break;
    case VK_SPACE:
    case VK_RETURN: Cell = ccWall; break;
    case VK_DELETE:
    case VK_BACK: Cell = ccEmpty; break;
    default: return;
  }
  CursorShown = true;
  FormPaint();
  Describe();
}

void TEditorForm::imgFieldFocusChange(bool Focused, bool ByKeyboard) {
  // Shown when the keyboard brings the focus, hidden when it goes; a press of the mouse that brings it shows nothing.
  const bool Shown = Focused && (ByKeyboard || CursorShown);
  if (Shown == CursorShown) return;
  CursorShown = Shown;
  FormPaint();
}

void TEditorForm::Open1Click() {
  if (!OpenDialog1.Execute()) return;
  LoadLevel(OpenDialog1.FileName, Field);
  FormPaint();
}

void TEditorForm::Save1Click() {
  if (!SaveDialog1.Execute()) return;
  SaveLevel(LevelFileName(SaveDialog1.FileName), Field);
}

void TEditorForm::Exit1Click() { Application->Terminate(); }
