// What the Windows layer's own tests use beyond the driver: the system's keys, pointer and pixels in device pixels,
// and its windows by class and text.
#pragma once

#include "FormsWin32.h"
#include "LayerDriver.h"

#include <string>
#include <vector>

// The pointer to a point of Window's client area (in device pixels).
void PointAt(HWND Window, int X, int Y);

// Device pixels of Window's client area as the system shows them.
TShot ScreenShot(HWND Window);

// The children of Window of one window class (such as L"Button"), in z order.
std::vector<HWND> ChildrenOfClass(HWND Window, const std::wstring& Class);
std::wstring TextOf(HWND Window);
