// The window layer in the browser: the application, forms, controls, timer and dialogs as page elements made by
// coil.js, and the page's events brought back to the program through CoilEvent.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Forms.h"
#include "LevelGrid.h"

TApplication* Application = nullptr;

// The program's name, compiled into each program (coil_add_program).
extern const char* const CoilProgramName;
// A level in the page's address is offered before the program reads its Levels folder (LevelLinkPage.cpp).
void OfferLinkedLevel();

// ---- the page side ----

EM_JS(int, coil_new_form, (void* Form), { return Coil.newForm(Form); });
EM_JS(void, coil_show_form, (int H, int Modal), { Coil.showForm(H, Modal); });
EM_JS(void, coil_hide_form, (int H), { Coil.hideForm(H); });
EM_ASYNC_JS(void, coil_wait_form, (int H), { await Coil.waitForm(H); });
EM_JS(void, coil_set_caption, (int H, const char* Text), { Coil.setCaption(H, UTF8ToString(Text)); });
EM_JS(void, coil_set_client_size, (int H, int W, int Ht), { Coil.setClientSize(H, W, Ht); });
EM_JS(void, coil_set_centred, (int H, int On), { Coil.setCentred(H, On); });
EM_JS(void, coil_set_tool_window, (int H, int On), { Coil.setToolWindow(H, On); });
EM_JS(void, coil_set_button_face, (int H, int On), { Coil.setButtonFace(H, On); });
EM_JS(void, coil_set_font, (int H, const char* Name, int Px, int Pt, int Bold),
      { Coil.setFont(H, UTF8ToString(Name), Px, Pt, Bold); });
EM_JS(void, coil_invalidate, (int H), { Coil.invalidate(H); });
EM_JS(int, coil_new_control, (int Form, const char* Kind, void* Control),
      { return Coil.newControl(Form, UTF8ToString(Kind), Control); });
EM_JS(void, coil_set_bounds, (int H, int L, int T, int W, int Ht), { Coil.setBounds(H, L, T, W, Ht); });
EM_JS(void, coil_set_visible, (int H, int On), { Coil.setVisible(H, On); });
EM_JS(void, coil_focus, (int H), { Coil.focus(H); });
EM_JS(void, coil_set_text, (int H, const char* Text), { Coil.setText(H, UTF8ToString(Text)); });
EM_JS(void, coil_set_transparent, (int H, int On), { Coil.setTransparent(H, On); });
EM_JS(void, coil_set_label_mode, (int H, int AutoSize, int WordWrap), { Coil.setLabelMode(H, AutoSize, WordWrap); });
EM_JS(void, coil_set_hand_cursor, (int H, int On), { Coil.setHandCursor(H, On); });
EM_JS(void, coil_set_shape_colors, (int H, int Brush, int Pen), { Coil.setShapeColors(H, Brush, Pen); });
EM_JS(void, coil_set_default, (int Form, int H, int On), { Coil.setDefault(Form, H, On); });
EM_JS(void, coil_image_dirty, (int H), { Coil.imageDirty(H); });
EM_JS(void, coil_set_tab_stop, (int H, int On), { Coil.setTabStop(H, On); });
EM_JS(void, coil_set_accessible_text, (int H, const char* Text), { Coil.setAccessibleText(H, UTF8ToString(Text)); });
EM_JS(void, coil_set_list_items, (int H, const char* Joined), { Coil.setListItems(H, UTF8ToString(Joined)); });
EM_JS(void, coil_set_item_height, (int H, int Px), { Coil.setItemHeight(H, Px); });
EM_JS(void, coil_set_list_index, (int H, int I), { Coil.setListIndex(H, I); });
EM_JS(int, coil_list_index, (int H), { return Coil.listIndex(H); });
EM_JS(int, coil_add_menu, (int Form, const char* Caption), { return Coil.addMenu(Form, UTF8ToString(Caption)); });
EM_JS(void, coil_add_menu_item, (int Menu, const char* Caption, void* Item),
      { Coil.addMenuItem(Menu, UTF8ToString(Caption), Item); });
EM_JS(int, coil_waiting, (), { return Coil.waiting() ? 1 : 0; });
EM_JS(void, coil_error_box_now, (const char* Caption, const char* Text),
      { Coil.errorBox(UTF8ToString(Caption), UTF8ToString(Text)); });
EM_ASYNC_JS(void, coil_error_box, (const char* Caption, const char* Text),
            { await Coil.wait(Coil.errorBox(UTF8ToString(Caption), UTF8ToString(Text))); });
EM_ASYNC_JS(int, coil_question, (const char* Caption, const char* Text), {
  return await Coil.wait(Coil.question(UTF8ToString(Caption), UTF8ToString(Text), ["Yes", "No"], 1));
});
EM_ASYNC_JS(void, coil_refresh_levels, (), { await Coil.wait(CoilLevels.refresh()); });
EM_ASYNC_JS(char*, coil_file_dialog, (int Saving, const char* Title, const char* Filter, const char* Names,
                                      const char* Initial), {
  const joined = UTF8ToString(Names);
  const name = await Coil.wait(Coil.fileDialog(Saving, UTF8ToString(Title), UTF8ToString(Filter),
                                               joined.length ? joined.split("\n") : [], UTF8ToString(Initial)));
  return name === null ? 0 : allocateUTF8(name);
});
EM_ASYNC_JS(int, coil_persist_levels, (), { return await Coil.wait(CoilLevels.persist()); });
EM_JS(void, coil_end, (), { Coil.end(); });

namespace {

// Event kinds, as coil.js sends them.
enum {
  EvLabelClick = 1, EvButtonClick, EvMenuClick, EvMouseDown, EvKeyDown, EvCloseRequest, EvPaint, EvTouch, EvImageKey,
  EvImageFocus
};
enum { GestureTap, GestureHold, GestureLeft, GestureUp, GestureRight, GestureDown };

int EventDepth = 0;     // inside an event from the page
bool Ended = false;     // Terminate has been called: the program's page shows that it has ended
// Each image's picture as its canvas last took it (red, green, blue, alpha in memory), and the rectangle of it that
// the latest conversion changed: a step changes a few cells, and only those go onto the canvas again. A program
// has one or two images.
struct TShownPicture {
  const TImage* Image;
  std::vector<uint32_t> Rgba;
};
std::vector<TShownPicture> Shown;

std::vector<uint32_t>& ShownPicture(const TImage* Image) {
  for (TShownPicture& S : Shown)
    if (S.Image == Image) return S.Rgba;
  return Shown.emplace_back(TShownPicture{Image, {}}).Rgba;
}
int Changed[4];  // left, top, width, height

// The page's interval behind a running timer; every one is stopped when the program ends.
struct TWebTimer {
  long Id = 0;
  void Stop() {
    if (Id) emscripten_clear_interval(Id);
    Id = 0;
  }
};
std::vector<TWebTimer*> Timers;

TShiftState ShiftOf(int Mask) { return {(Mask & 1) != 0, (Mask & 2) != 0, (Mask & 4) != 0}; }

// The program may wait (for a box, or for the store) only inside an event and not already waiting: the browser
// resumes one suspended call at a time.
bool CanWait() { return EventDepth > 0 && !coil_waiting(); }

// What a click may have written to the Levels folder goes to the browser's storage before the next event; if the
// storage refuses it, the old level stays and the error box says so.
void PersistLevels() {
  if (!CanWait()) return;
  const int Outcome = coil_persist_levels();
  if (Outcome == 0) return;
  Application->ShowException(InOutError(Outcome == 1 ? ioDiskFull : ioAccessDenied).what());
}

std::string Join(const std::vector<std::string>& Names) {
  std::string Joined;
  for (const std::string& N : Names) {
    if (!Joined.empty()) Joined += '\n';
    Joined += N;
  }
  return Joined;
}

}  // namespace

// The page's controls and forms are reached through the layer's friends.
class TFormWindow {
 public:
  static int Handle(const TForm& F);
  static void Closed(TForm& F);
};

// ---- the application ----

struct TApplication::TImpl {};

TApplication::TApplication(int&, char**) : Impl(std::make_unique<TImpl>()) {
  Application = this;
  Guard(OfferLinkedLevel);
}

TApplication::~TApplication() {
  while (!Forms.empty()) Forms.pop_back();
  Main = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::Adopt(TForm* Form) {
  Forms.emplace_back(Form);
  if (!Main) Main = Form;
  Guard([Form] { Form->FormCreate(); });
}

int TApplication::Run() {
  if (Main && !Ended) Main->Show();
  // The page's own loop runs the program from here on; the forms live as long as the page.
  emscripten_exit_with_live_runtime();
  return 0;
}

void TApplication::Terminate() {
  if (Ended) return;
  Ended = true;
  for (TWebTimer* Timer : Timers) Timer->Stop();
  coil_end();
}

void TApplication::ShowException(const std::string& Text) {
  const std::string Caption = Title(), Shown = ErrorBoxText(Text);
  if (ErrorBox) {
    ErrorBox(Caption, Shown);
    return;
  }
  // Modal as a box: the page behind it takes no input. The program waits for its OK where it can; at start-up,
  // or while it waits for another box already, the box stays up while the program goes on.
  if (CanWait()) coil_error_box(Caption.c_str(), Shown.c_str());
  else coil_error_box_now(Caption.c_str(), Shown.c_str());
}

std::string TApplication::Title() const { return ApplicationTitle(std::string("/coilrun/bin/") + CoilProgramName); }

// The programs' folder in the browser's file system: the Levels folder stands beside it.
std::string TApplication::ExeFolder() const { return "/coilrun/bin/"; }
std::string TApplication::LevelsFolder() const { return ProgramLevelsFolder(ExeFolder()); }

// ---- the form ----

struct TForm::TImpl {
  int Handle = 0;
  std::string Caption;
  bool Shown = false;
  bool Modal = false;
  bool Closing = false;
  int MenuBar = 0;
};

int TFormWindow::Handle(const TForm& F) { return F.Impl->Handle; }

void TFormWindow::Closed(TForm& F) {
  TForm::TImpl& I = *F.Impl;
  I.Shown = false;
  I.Modal = false;
  coil_hide_form(I.Handle);
}

TForm::TForm() : Impl(std::make_unique<TImpl>()) {
  Impl->Handle = coil_new_form(this);
  SetBorderStyle(bsSingleFixed);
  SetColor(true);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& Caption) {
  Impl->Caption = Caption;
  coil_set_caption(Impl->Handle, Caption.c_str());
}
std::string TForm::Caption() const { return Impl->Caption; }
void TForm::SetClientSize(int Width, int Height) { coil_set_client_size(Impl->Handle, Width, Height); }
// The page has no screen positions: the main form is centred, the others go over it.
void TForm::SetPosition(int, int) { coil_set_centred(Impl->Handle, 0); }
void TForm::SetCentred() { coil_set_centred(Impl->Handle, 1); }
void TForm::SetBorderStyle(TBorderStyle Style) { coil_set_tool_window(Impl->Handle, Style == bsToolWindow); }
// The page draws each frame in one piece already.
void TForm::SetDoubleBuffered(bool) {}
void TForm::SetColor(bool ButtonFace) { coil_set_button_face(Impl->Handle, ButtonFace); }
void TForm::SetFont(const TFont& Font) {
  coil_set_font(Impl->Handle, Font.Name.c_str(), Font.PixelHeight, Font.PointSize, Font.Bold);
}

void TForm::Show() {
  if (Impl->Shown) return;
  Impl->Shown = true;
  Impl->Closing = false;
  coil_show_form(Impl->Handle, Impl->Modal);
  Invalidate();
  Application->Guard([this] { FormShow(); });
}

void TForm::Hide() {
  if (!Impl->Shown) return;
  // Hiding a modal form ends its showing, which closes it, also when nobody called Close.
  if (Impl->Modal && !Impl->Closing) {
    Impl->Closing = true;
    Application->Guard([this] { FormClose(); });
  }
  TFormWindow::Closed(*this);
}

void TForm::Close() {
  if (!Impl->Shown) return;
  Impl->Closing = true;
  Application->Guard([this] { FormClose(); });
  TFormWindow::Closed(*this);
  if (Application && Application->MainForm() == this) Application->Terminate();
}

bool TForm::Visible() const { return Impl->Shown; }

void TForm::ShowModal() {
  if (Impl->Shown || Impl->Modal) throw std::logic_error("Cannot make a visible window modal");
  if (!CanWait()) throw std::logic_error("Cannot show a modal window now");
  Impl->Modal = true;
  Show();
  // FormShow may have closed it already.
  if (Impl->Shown) coil_wait_form(Impl->Handle);
  Impl->Modal = false;
}

void TForm::Invalidate() { coil_invalidate(Impl->Handle); }

TNativeWindow TForm::Widget() const { return Impl->Handle; }
TNativeWindow TForm::ClientWidget() const { return Impl->Handle; }

// ---- any control ----

// What the page does not keep for the program to read back.
struct TControl::TImpl {
  int Width = 0, Height = 0;
  bool Shown = true;
  std::string Text;
  bool AutoSize = true, WordWrap = false;
  TColor Brush = clWhite, Pen = clBlack;
};

TControl::TControl(TForm& Owner, TNativeWindow Widget) : Owner(Owner), W(Widget), Impl(std::make_unique<TImpl>()) {}

// The page makes a control's element with the control.
TNativeWindow TControl::Widget() const { return W; }

TControl::~TControl() = default;

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  Impl->Width = Width;
  Impl->Height = Height;
  coil_set_bounds(W, Left, Top, Width, Height);
  BoundsChanged();
}

void TControl::SetVisible(bool On) {
  Impl->Shown = On;
  coil_set_visible(W, On);
}
bool TControl::Visible() const { return Impl->Shown; }
void TControl::SetFocus() { coil_focus(W); }

// ---- image ----

TImage::TImage(TForm& Owner) : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "image", this)) {}
TImage::~TImage() {
  std::erase_if(Shown, [this](const TShownPicture& S) { return S.Image == this; });
}

void TImage::SetTabStop(bool On) { coil_set_tab_stop(W, On); }

void TImage::SetAccessibleText(const std::string& Text) { coil_set_accessible_text(W, Text.c_str()); }

TCanvas& TImage::Canvas() {
  if (!Picture) {
    Picture = std::make_unique<TBitmap>(Impl->Width, Impl->Height);
    PictureCanvas = std::make_unique<TCanvas>(*Picture);
  }
  coil_image_dirty(W);
  return *PictureCanvas;
}

// ---- label ----

TLabel::TLabel(TForm& Owner) : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "label", this)) {}

void TLabel::SetCaption(const std::string& Caption) {
  Impl->Text = Caption;
  coil_set_text(W, Caption.c_str());
}
std::string TLabel::Caption() const { return Impl->Text; }
void TLabel::SetFont(const TFont& Font) {
  coil_set_font(W, Font.Name.c_str(), Font.PixelHeight, Font.PointSize, Font.Bold);
}
void TLabel::SetTransparent(bool On) { coil_set_transparent(W, On); }
void TLabel::SetAutoSize(bool On) {
  Impl->AutoSize = On;
  coil_set_label_mode(W, Impl->AutoSize, Impl->WordWrap);
}
void TLabel::SetWordWrap(bool On) {
  Impl->WordWrap = On;
  coil_set_label_mode(W, Impl->AutoSize, Impl->WordWrap);
}
void TLabel::SetCursor(TCursor Cursor) { coil_set_hand_cursor(W, Cursor == crHandPoint); }
void TLabel::BoundsChanged() {}

// ---- shape ----

TShape::TShape(TForm& Owner) : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "shape", this)) {}
void TShape::SetBrushColor(TColor Color) {
  Impl->Brush = Color;
  coil_set_shape_colors(W, static_cast<int>(Impl->Brush), static_cast<int>(Impl->Pen));
}
void TShape::SetPenColor(TColor Color) {
  Impl->Pen = Color;
  coil_set_shape_colors(W, static_cast<int>(Impl->Brush), static_cast<int>(Impl->Pen));
}

// ---- button ----

TButton::TButton(TForm& Owner) : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "button", this)) {}
void TButton::SetCaption(const std::string& Caption) { coil_set_text(W, Caption.c_str()); }
void TButton::SetDefault(bool On) { coil_set_default(TFormWindow::Handle(Owner), W, On); }

// ---- status bar ----

TStatusBar::TStatusBar(TForm& Owner)
    : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "status", this)) {}
void TStatusBar::SetSimpleText(const std::string& Text) {
  Impl->Text = Text;
  coil_set_text(W, Text.c_str());
}
std::string TStatusBar::SimpleText() const { return Impl->Text; }
// Along the bottom edge whatever the bounds say.
void TStatusBar::BoundsChanged() {}

// ---- main menu ----

TMenuItem::TMenuItem(const std::string& Caption) : Caption(Caption) {}
TMenuItem::~TMenuItem() = default;
void TMenuItem::Add(TMenuItem& Item) { Items.push_back(&Item); }

TMainMenu::TMainMenu(TForm& Owner) : Owner(Owner) {}

void TMainMenu::Add(TMenuItem& Menu) {
  const int Bar = coil_add_menu(TFormWindow::Handle(Owner), Menu.Caption.c_str());
  for (TMenuItem* Item : Menu.Items) coil_add_menu_item(Bar, Item->Caption.c_str(), Item);
}

// ---- timer ----

struct TTimer::TImpl : TWebTimer {};

namespace {

void TimerFired(void* Data) {
  if (Ended) return;
  auto* Timer = static_cast<TTimer*>(Data);
  Application->Guard([Timer] {
    if (Timer->OnTimer) Timer->OnTimer();
  });
}

}  // namespace

TTimer::TTimer(TForm&) : Impl(std::make_unique<TImpl>()) { Timers.push_back(Impl.get()); }

TTimer::~TTimer() {
  StopCountdown();
  std::erase(Timers, Impl.get());
}

void TTimer::StartCountdown() {
  StopCountdown();
  Impl->Id = emscripten_set_interval(TimerFired, IntervalMs, this);
  if (Impl->Id <= 0) throw EOutOfResources("Not enough timers available");
}

void TTimer::StopCountdown() { Impl->Stop(); }

// ---- file list box ----

TFileListBox::TFileListBox(TForm& Owner)
    : TControl(Owner, coil_new_control(TFormWindow::Handle(Owner), "list", this)), Folder(CurrentFolder()) {}

void TFileListBox::ShowNames() { coil_set_list_items(W, Join(Names).c_str()); }
void TFileListBox::SetItemHeight(int Pixels) { coil_set_item_height(W, Pixels); }
int TFileListBox::ItemIndex() const { return coil_list_index(W); }
void TFileListBox::SetItemIndex(int Index) { coil_set_list_index(W, Index); }

// ---- file dialogs ----

namespace {

// "Dat File|*.dat" -> "Dat File (*.dat)".
std::string FilterText(const std::string& Filter) {
  const auto Bar = Filter.find('|');
  if (Bar == std::string::npos) return Filter;
  return Filter.substr(0, Bar) + " (" + Filter.substr(Bar + 1) + ")";
}

std::string FilterMask(const std::string& Filter) {
  const auto Bar = Filter.find('|');
  return Bar == std::string::npos ? "*" : Filter.substr(Bar + 1);
}

std::string FolderFor(const std::string& FileName, const std::string& InitialDir) {
  const auto Slash = FileName.find_last_of('/');
  if (Slash != std::string::npos) return FileName.substr(0, Slash + 1);
  if (!InitialDir.empty()) return InitialDir.back() == '/' ? InitialDir : InitialDir + '/';
  return CurrentFolder() + '/';
}

// The name typed or picked, in the folder the dialog showed; a name with a folder of its own stands as it is.
bool RunFileDialog(bool Saving, const std::string& Filter, std::string& FileName, const std::string& InitialDir) {
  if (!CanWait()) throw std::logic_error("Cannot show a file dialog now");
  // Levels that another page of the site stored meanwhile are listed too.
  coil_refresh_levels();
  const std::string Folder = FolderFor(FileName, InitialDir);
  std::vector<std::string> Names;
  try {
    Names = ReadFileNames(Folder, FilterMask(Filter));
  } catch (const EInOutError&) {
    // A folder that cannot be listed lists nothing; a typed name still goes through.
  }
  const auto Slash = FileName.find_last_of('/');
  const std::string Initial = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  char* Chosen = coil_file_dialog(Saving, Saving ? "Save As" : "Open", FilterText(Filter).c_str(),
                                  Join(Names).c_str(), Initial.c_str());
  if (!Chosen) return false;
  const std::string Name = Chosen;
  std::free(Chosen);
  FileName = Name.front() == '/' ? Name : Folder + Name;
  return true;
}

bool FileExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0;
}

}  // namespace

bool TOpenDialog::Execute() { return RunFileDialog(false, Filter, FileName, InitialDir); }

bool TSaveDialog::Execute() {
  std::string Name = FileName;
  for (;;) {
    if (!RunFileDialog(true, Filter, Name, InitialDir)) return false;
    const std::string Target = Resolve ? Resolve(Name) : Name;
    if (OverwritePrompt && FileExists(Target)) {
      const std::string Shown = Target.substr(Target.find_last_of('/') + 1);
      if (coil_question("Confirm Save As", (Shown + " already exists.\nDo you want to replace it?").c_str()) != 0)
        continue;
    }
    FileName = Name;
    return true;
  }
}

// ---- events from the page ----

namespace {

// A label, button or menu item clicked; what the click saved goes to the browser's storage.
template <class T>
void Clicked(T* Control) {
  Application->Guard([Control] {
    if (Control->OnClick) Control->OnClick();
  });
  PersistLevels();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void CoilEvent(int Kind, void* Target, int A, int B, int C, int D) {
  if (Ended) return;
  ++EventDepth;
  switch (Kind) {
    case EvLabelClick:
      Clicked(static_cast<TLabel*>(Target));
      break;
    case EvButtonClick:
      Clicked(static_cast<TButton*>(Target));
      break;
    case EvMenuClick:
      Clicked(static_cast<TMenuItem*>(Target));
      break;
    case EvMouseDown: {
      auto* Image = static_cast<TImage*>(Target);
      const TMouseButton Button = A == 0 ? mbLeft : A == 1 ? mbRight : A == 2 ? mbMiddle : mbOther;
      Application->Guard([&] {
        if (Image->OnMouseDown) Image->OnMouseDown(Button, ShiftOf(D), B, C);
      });
      break;
    }
    case EvKeyDown: {
      auto* Form = static_cast<TForm*>(Target);
      int Key = A;
      Application->Guard([&] { Form->KeyDown(Key, ShiftOf(B)); });
      break;
    }
    case EvImageKey: {
      // An image that leaves its keys alone leaves them to its form, which comes in C.
      auto* Image = static_cast<TImage*>(Target);
      auto* Form = reinterpret_cast<TForm*>(static_cast<uintptr_t>(static_cast<uint32_t>(C)));
      int Key = A;
      Application->Guard([&] {
        if (Image->OnKeyDown) Image->OnKeyDown(Key, ShiftOf(B));
        else Form->KeyDown(Key, ShiftOf(B));
      });
      break;
    }
    case EvImageFocus: {
      auto* Image = static_cast<TImage*>(Target);
      Application->Guard([&] {
        if (Image->OnFocusChange) Image->OnFocusChange(A != 0, B != 0);
      });
      break;
    }
    case EvCloseRequest:
      static_cast<TForm*>(Target)->Close();
      break;
    case EvPaint: {
      auto* Form = static_cast<TForm*>(Target);
      if (Form->Visible()) Application->Guard([Form] { Form->FormPaint(); });
      break;
    }
    case EvTouch: {
      // Where the image takes presses, a tap is the left button and a press held still the right one; elsewhere
      // the field is steered by touch: a swipe is the arrow key of its direction, a tap any other key.
      auto* Image = static_cast<TImage*>(Target);
      if (Image->OnMouseDown) {
        if (A == GestureTap || A == GestureHold) {
          const TMouseButton Button = A == GestureTap ? mbLeft : mbRight;
          Application->Guard([&] { Image->OnMouseDown(Button, TShiftState{}, B, C); });
        }
        break;
      }
      static const int Keys[] = {VK_SPACE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
      if (A < 0 || A > GestureDown) break;
      int Key = Keys[A];
      TForm* Form = Application->MainForm();
      if (Form) Application->Guard([&] { Form->KeyDown(Key, TShiftState{}); });
      break;
    }
    default:
      break;
  }
  --EventDepth;
}

// The image's pixels as the page's canvas takes them, kept from one picture to the next; Changed says where they
// differ from the last picture (all of it the first time, nothing when the drawing changed nothing).
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* CoilImagePixels(const TImage* Image) {
  const TBitmap* B = Image->Bitmap();
  if (!B) return nullptr;
  const int W = B->Width(), H = B->Height();
  std::vector<uint32_t>& Rgba = ShownPicture(Image);
  int Left = W, Top = H, Right = -1, Bottom = -1;
  if (Rgba.size() != static_cast<size_t>(W) * H) {
    Rgba.assign(static_cast<size_t>(W) * H, 0);
    Left = Top = 0;
    Right = W - 1;
    Bottom = H - 1;
  }
  const uint32_t* P = B->Bits();
  uint32_t* Q = Rgba.data();
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X, ++P, ++Q) {
      const uint32_t V = *P;
      const uint32_t C = 0xFF000000u | (V & 0xFFu) << 16 | (V & 0xFF00u) | (V >> 16 & 0xFFu);
      if (*Q == C) continue;
      *Q = C;
      if (X < Left) Left = X;
      if (X > Right) Right = X;
      if (Y < Top) Top = Y;
      Bottom = Y;
    }
  }
  const bool Any = Right >= 0;
  Changed[0] = Any ? Left : 0;
  Changed[1] = Any ? Top : 0;
  Changed[2] = Any ? Right - Left + 1 : 0;
  Changed[3] = Any ? Bottom - Top + 1 : 0;
  return Rgba.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE const int* CoilImageChanged() { return Changed; }
