// What the desktop knows one of our programs by, built into each program for the window layer to hand on.
#pragma once

#include <cstdint>

// One size of the program's icon: premultiplied 32-bit ARGB pixels, row by row.
struct TIconImage {
  int Width = 0, Height = 0;
  const uint32_t* Pixels = nullptr;
};

struct TProgramIdentity {
  // The window class, by which a taskbar groups the program's windows with its menu entry (StartupWMClass).
  const char* Name = nullptr;
  // The menu entry's file name without ".desktop": Wayland's app id.
  const char* DesktopFileName = nullptr;
  // The icon's sizes, ended by one without pixels.
  const TIconImage* IconImages = nullptr;
  // The release, as the build's project names it; --version prints it with Name.
  const char* Version = nullptr;
};

// Filled in before main by the program's own ProgramIdentity.cpp; a test program has none and keeps Qt's defaults.
TProgramIdentity& ThisProgram();
