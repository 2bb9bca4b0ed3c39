// Coilwork's window: its controls, the mouse that sets walls and empties cells, painting, open and save.
#include "Editor.h"

#include <algorithm>
#include <cctype>

TEditorForm* EditorForm = nullptr;

namespace {

const std::string LevelExtension = ".dat";
const std::string LevelFilter = "Dat File|*.dat";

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

std::string LevelsFolderNear(const std::string& ExeFolder) {
  const std::string Parent = ParentFolder(ExeFolder);
  if (Parent.empty()) return {};
  const std::string Folder = Parent + "Levels" + PathDelim;
  return DirectoryExists(Folder) ? Folder : std::string();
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
}

void TEditorForm::FormPaint() {
  TCanvas& Canvas = imgField.Canvas();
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
}

void TEditorForm::imgFieldMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  // Presses off the image still arrive while a button is held from a press on it.
  if (X < 0 || X >= FieldPixels || Y < 0 || Y >= FieldPixels) return;
  int32_t& Cell = Field[X / CellPixels][Y / CellPixels];
  switch (Button) {
    case mbLeft: Cell = ccWall; break;
    case mbRight: Cell = ccEmpty; break;
    default: return;
  }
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
