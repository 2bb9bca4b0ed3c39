// Text between our UTF-8 strings and the UTF-16 of the Windows system's calls, for the level file and the window
// layer alike. Windows only.
#pragma once

#include <string>

// Bytes that are not UTF-8 become U+FFFD: for text a window shows.
std::wstring Widen(const std::string& Text);
std::string Narrow(const std::wstring& Text);

// A path for the system's file calls. A name that is not valid UTF-8, or that holds a null that would cut it short,
// names no file: EInOutError 3.
std::wstring WidenPath(const std::string& Path);
