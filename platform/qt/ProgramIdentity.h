// What the desktop knows one of our programs by, built into each program for the window layer to hand on.
#pragma once

struct TProgramIdentity {
  // The window class, by which a taskbar groups the program's windows with its menu entry (StartupWMClass).
  const char* Name = nullptr;
  // The menu entry's file name without ".desktop": Wayland's app id.
  const char* DesktopFileName = nullptr;
  // The sizes of the icon's images, as their hicolor folders are named, separated by spaces ("128x128 48x48"): each
  // is the resource :/coil/icon/<size>.png.
  const char* IconSizes = nullptr;
};

// Filled in before main by the program's own ProgramIdentity.cpp; a test program has none and keeps Qt's defaults.
TProgramIdentity& ThisProgram();
