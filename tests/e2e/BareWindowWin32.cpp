// The yardstick for Coilrun.exe's start-up and memory under Wine: a bare Win32 window of the game's client size,
// painted once, that quits by itself.
#include <windows.h>

namespace {

LRESULT CALLBACK BareProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_PAINT: {
      PAINTSTRUCT Paint;
      HDC Dc = ::BeginPaint(Window, &Paint);
      ::FillRect(Dc, &Paint.rcPaint, ::GetSysColorBrush(COLOR_BTNFACE));
      ::EndPaint(Window, &Paint);
      return 0;
    }
    case WM_TIMER:
      ::DestroyWindow(Window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(Window, Message, W, L);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int Show) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = BareProc;
  Class.hInstance = Instance;
  Class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  Class.lpszClassName = L"Bare";
  if (!::RegisterClassExW(&Class)) return 1;
  const DWORD Style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT Outer{0, 0, 600, 417};
  ::AdjustWindowRect(&Outer, Style, FALSE);
  HWND Window = ::CreateWindowExW(0, L"Bare", L"Bare", Style, CW_USEDEFAULT, CW_USEDEFAULT, Outer.right - Outer.left,
                                  Outer.bottom - Outer.top, nullptr, nullptr, Instance, nullptr);
  if (!Window) return 1;
  ::ShowWindow(Window, Show);
  ::UpdateWindow(Window);
  // Long enough for a harness to see it mapped and painted; the harness measures until it is painted.
  ::SetTimer(Window, 1, 300, nullptr);
  MSG Message;
  while (::GetMessageW(&Message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&Message);
    ::DispatchMessageW(&Message);
  }
  return 0;
}
