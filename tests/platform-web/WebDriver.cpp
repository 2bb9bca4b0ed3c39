// The window layer's test driver in the browser (headless Chromium): a user's input as the page's DOM events
// (WebDriver.js), waits that suspend the program as the layer's own do, pixels from the browser's screenshot; and the
// test program, which runs its tests inside a click of the page, where a program's handlers may wait.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "LayerDriver.h"

const TLayerValues Layer = {
    .TestTitle = "test_platform_web",
    .TimerEarly = 1,  // the page's clock and its timers count whole milliseconds
    .DatFilterShown = "Dat File (*.dat)",
    // The page's keys go to the form until the program or the user puts the focus on a control: a button or a
    // menu that took it on its own would take the keys the game is played with.
    .FocusesFirstControlOnShow = false,
    // The browser's: reload, zoom, find, full screen.
    .BrowserKeys = true,
    .NoReturnFromRun = "the page's own loop runs the program: Run hands the program to it and never returns",
    .NoFoldersInDialogs = "the page's file dialogs show one folder, the levels kept in this browser, and take names "
                          "without folders",
};

namespace {

EM_JS(int, driver_waiting, (), { return Coil.waiting() ? 1 : 0; });
EM_ASYNC_JS(void, driver_sleep, (int Ms), {
  await Coil.waitPassing(new Promise((resolve) => setTimeout(resolve, Ms)));
});
// A user's action (CoilDriver.act): now, from a handler that runs while the program waits; otherwise from a task of
// its own while the program waits letting it through, as a user's input comes.
EM_JS(void, driver_act_now, (int What, int A, int B, int C), { CoilDriver.act(What, A, B, C); });
EM_ASYNC_JS(void, driver_act_later, (int What, int A, int B, int C), {
  await CoilDriver.input(() => CoilDriver.act(What, A, B, C));
});
enum { ActPointAt, ActButton, ActDoubleClick, ActKeys, ActCloseByCaption };
// The page's main form, with the focus off any other form's control, as after a user's click on its caption.
EM_JS(void, driver_make_main, (int H), {
  Coil.makeMain(H);
  const f = Coil.element(H), focused = document.activeElement;
  if (focused && focused !== document.body && !f.contains(focused)) focused.blur();
});
EM_JS(int, driver_is_active, (int H), { return CoilDriver.isActive(H) ? 1 : 0; });
EM_JS(void, driver_bounds, (int H, int* Into), { HEAP32.set(CoilDriver.bounds(H), Into >> 2); });
EM_JS(int, driver_has_focus, (int H), { return CoilDriver.hasFocus(H) ? 1 : 0; });
EM_JS(char*, driver_rows, (int H), { return allocateUTF8(CoilDriver.rows(H)); });
EM_JS(int, driver_hand_at, (int H, int X, int Y), { return CoilDriver.handAt(H, X, Y) ? 1 : 0; });
EM_JS(void, driver_client_size, (int H, int* Into), { HEAP32.set(CoilDriver.clientSize(H), Into >> 2); });
EM_ASYNC_JS(void, driver_screenshot, (int H, uint8_t* Into), { await CoilDriver.screenshot(H, Into); });
EM_JS(int, driver_button_face, (), { return CoilDriver.buttonFace(); });
EM_JS(int, driver_top_box, (), { return CoilDriver.topBox(); });
EM_JS(void, driver_forget_boxes, (), { CoilDriver.forget(); });
EM_JS(void, driver_finish, (int Code), { CoilDriver.finish(Code); });

// The box's text at Selector, or empty.
EM_JS(char*, driver_box_text, (int N, const char* Selector), {
  const e = CoilDriver.box(N).querySelector(UTF8ToString(Selector));
  return allocateUTF8(e ? e.textContent : "");
});
EM_JS(int, driver_box_has, (int N, const char* Selector), {
  return CoilDriver.box(N).querySelectorAll(UTF8ToString(Selector)).length;
});
// Clicks the box's button number I, counted in its row of buttons.
EM_JS(void, driver_box_press, (int N, int I), { CoilDriver.box(N).querySelectorAll(".coil-box-buttons button")[I].click(); });
// Types Name into the file dialog's name field and confirms it with Enter, as a user does.
EM_JS(void, driver_box_type, (int N, const char* Name), {
  const input = CoilDriver.box(N).querySelector("input");
  input.focus();
  input.value = UTF8ToString(Name);
  input.dispatchEvent(new Event("input", { bubbles: true }));
  const enter = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, key: "Enter", code: "Enter" });
  Object.defineProperty(enter, "keyCode", { value: 13 });
  input.dispatchEvent(enter);
});

std::string Taken(char* Text) {
  std::string S = Text ? Text : "";
  std::free(Text);
  return S;
}

// Only one call of the program may wait at a time in the page: a wait asked for from a handler that runs while the
// program waits already cannot be, and says so.
bool CanSleep() {
  if (!driver_waiting()) return true;
  ADD_FAILURE() << "a wait inside a handler that runs while the program waits: the page resumes one wait at a time";
  return false;
}

}  // namespace

// ---- waiting ----

bool WaitUntil(const std::function<bool()>& Done, int Milliseconds) {
  const double Until = emscripten_get_now() + Milliseconds;
  for (;;) {
    if (Done()) return true;
    if (emscripten_get_now() >= Until || !CanSleep()) return Done();
    driver_sleep(5);
  }
}

void Pump(int Milliseconds) {
  const double Until = emscripten_get_now() + Milliseconds;
  while (emscripten_get_now() < Until && CanSleep()) driver_sleep(std::max(1, static_cast<int>(Until - emscripten_get_now())));
}

namespace {

struct TLaterCall {
  std::function<void()> Action;
  long Id = 0;
};

void RunLater(void* Data) {
  auto* Call = static_cast<TLaterCall*>(Data);
  Call->Id = 0;
  // As every event of the page's: inside the layer's guard.
  Application->Guard(Call->Action);
}

}  // namespace

struct TLater::TImpl : TLaterCall {};

TLater::TLater(int Milliseconds, std::function<void()> Action) : Impl(std::make_unique<TImpl>()) {
  Impl->Action = std::move(Action);
  Impl->Id = emscripten_set_timeout(RunLater, Milliseconds, static_cast<TLaterCall*>(Impl.get()));
}

TLater::~TLater() {
  if (Impl->Id) emscripten_clear_timeout(Impl->Id);
}

// ---- a user's hands ----

// The page shows one main form, which takes its keys; a system with windows activates the form shown.
void ShowActive(TForm& Form) {
  Form.Show();
  driver_make_main(Form.Widget());
  ASSERT_TRUE(WaitUntil([&] { return IsActive(Form); })) << "the form never became the page's active form";
}

bool IsActive(TForm& Form) { return driver_is_active(Form.Widget()) != 0; }

namespace {

void Act(int What, int A = 0, int B = 0, int C = 0) {
  if (driver_waiting()) driver_act_now(What, A, B, C);
  else driver_act_later(What, A, B, C);
}

}  // namespace

void PressKeys(std::initializer_list<int> Keys) {
  const std::vector<int> Codes(Keys);
  Act(ActKeys, static_cast<int>(reinterpret_cast<uintptr_t>(Codes.data())), static_cast<int>(Codes.size()));
}

void PointAt(TForm& Form, int X, int Y) { Act(ActPointAt, Form.Widget(), X, Y); }

void MouseButton(TMouseButton Button, bool Down) { Act(ActButton, static_cast<int>(Button), Down); }

void DoubleClick() { Act(ActDoubleClick); }

void CloseByCaption(TForm& Form) { Act(ActCloseByCaption, Form.Widget()); }

// ---- a user's eyes ----

TRect BoundsOf(TControl& Control) {
  int B[4] = {};
  driver_bounds(Control.Widget(), B);
  return {B[0], B[1], B[2], B[3]};
}

bool HasFocus(TControl& Control) { return driver_has_focus(Control.Widget()) != 0; }

std::vector<std::string> RowsShown(TFileListBox& List) {
  const std::string Joined = Taken(driver_rows(List.Widget()));
  std::vector<std::string> Rows;
  if (Joined.empty()) return Rows;
  size_t From = 0;
  for (;;) {
    const size_t To = Joined.find('\n', From);
    Rows.push_back(Joined.substr(From, To - From));
    if (To == std::string::npos) return Rows;
    From = To + 1;
  }
}

TCursor CursorAt(TForm& Form, int X, int Y) { return driver_hand_at(Form.Widget(), X, Y) ? crHandPoint : crDefault; }

TShot ScreenShot(TForm& Form) {
  int Size[2] = {};
  driver_client_size(Form.Widget(), Size);
  TShot Shot;
  Shot.Width = Size[0];
  Shot.Height = Size[1];
  std::vector<uint8_t> Rgba(static_cast<size_t>(Shot.Width) * Shot.Height * 4);
  if (!CanSleep()) return Shot;
  driver_screenshot(Form.Widget(), Rgba.data());
  for (size_t I = 0; I < Rgba.size(); I += 4)
    Shot.Pixels.push_back((uint32_t(Rgba[I]) << 16) | (uint32_t(Rgba[I + 1]) << 8) | Rgba[I + 2]);
  return Shot;
}

uint32_t ButtonFace() { return static_cast<uint32_t>(driver_button_face()); }

// ---- modal windows ----

namespace {

struct TAnswering {
  std::vector<TModalStep> Left;
  double GiveUpAt = 0;
  bool GaveUp = false;
};
TAnswering* Answering = nullptr;

// From the page's timer, which runs while the program waits for the box.
void Poll(void*) {
  if (!Answering) return;
  TAnswering& A = *Answering;
  const int Box = driver_top_box();
  if (emscripten_get_now() > A.GiveUpAt) {
    if (!A.GaveUp) ADD_FAILURE() << "boxes left unanswered, " << A.Left.size() << " steps to go";
    A.GaveUp = true;
    A.Left.clear();
    if (Box) EM_ASM({ CoilDriver.box($0).querySelector(".coil-close").click(); }, Box);
    return;
  }
  if (!Box || A.Left.empty()) return;
  auto Step = A.Left.front();
  A.Left.erase(A.Left.begin());
  if (!Step(Box)) A.Left.insert(A.Left.begin(), Step);
}

}  // namespace

void AnswerModals(std::vector<TModalStep> Steps, const std::function<void()>& Action) {
  TAnswering A{std::move(Steps), emscripten_get_now() + 10000};
  Answering = &A;
  const long Timer = emscripten_set_interval(Poll, 10, nullptr);
  Action();
  emscripten_clear_interval(Timer);
  Answering = nullptr;
  driver_forget_boxes();
  EXPECT_TRUE(A.Left.empty()) << A.Left.size() << " boxes never came";
}

TModalStep TypeFileName(const std::string& Name, std::vector<std::string>* Filters) {
  return [Name, Filters](TNativeWindow Box) {
    if (!driver_box_has(Box, "input")) return false;
    if (Filters) {
      const std::string Shown = Taken(driver_box_text(Box, ".coil-dialog-filter"));
      const std::string Label = "Files of type: ";
      Filters->push_back(Shown.rfind(Label, 0) == 0 ? Shown.substr(Label.size()) : Shown);
    }
    driver_box_type(Box, Name.c_str());
    return true;
  };
}

TModalStep CancelFileDialog(std::string* Folder) {
  return [Folder](TNativeWindow Box) {
    if (!driver_box_has(Box, "input")) return false;
    if (Folder) ADD_FAILURE() << "the page's file dialog shows no folder";
    driver_box_press(Box, 1);
    return true;
  };
}

TModalStep AnswerQuestion(bool Yes, std::string* Text) {
  return [Yes, Text](TNativeWindow Box) {
    if (driver_box_has(Box, "input") || driver_box_has(Box, ".coil-box-buttons button") != 2) return false;
    *Text = Taken(driver_box_text(Box, ".coil-box-text"));
    driver_box_press(Box, Yes ? 0 : 1);
    return true;
  };
}

TModalStep CloseMessageBox(TBoxSeen* Seen) {
  return [Seen](TNativeWindow Box) {
    const int Buttons = driver_box_has(Box, ".coil-box-buttons button");
    if (driver_box_has(Box, "input") || Buttons == 0) return false;
    Seen->Caption = Taken(driver_box_text(Box, ".coil-title"));
    Seen->Text = Taken(driver_box_text(Box, ".coil-box-text"));
    Seen->ErrorIcon = driver_box_has(Box, ".coil-error-icon") != 0;
    Seen->Buttons = Buttons;
    driver_box_press(Box, 0);
    return true;
  };
}

// ---- folders ----

// The browser's file system takes names as UTF-8 bytes.
std::filesystem::path SystemPath(const std::string& Name) { return Name; }
std::string TextOfPath(const std::filesystem::path& Path) { return Path.string(); }

// ---- the program ----

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TApplication App(argc, argv);
  App.ErrorBox = [](const std::string& Caption, const std::string& Text) { Shown.Boxes.emplace_back(Caption, Text); };
  // Like the programs: a main form first, so that the forms of the tests are ordinary ones. Its button starts the
  // tests: inside a click, the program may wait for boxes and for the time to pass as a handler does.
  TForm* Main = nullptr;
  App.CreateForm(Main);
  Main->SetCaption("Layer tests");
  Main->SetClientSize(120, 40);
  static TButton Start(*Main);
  Start.SetBounds(8, 8, 100, 25);
  Start.SetCaption("Run");
  Start.OnClick = [] {
    const int Code = RUN_ALL_TESTS();
    std::fflush(stdout);
    driver_finish(Code);
  };
  EM_ASM({ setTimeout(() => Coil.element($0).click(), 0); }, Start.Widget());
  return App.Run();
}
