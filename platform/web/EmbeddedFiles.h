// The files built into a browser program (the shipped levels): each at its path in the page's file system from the
// start. A generated source of the program defines the table; a program without one has none.
#pragma once

struct TEmbeddedFile {
  const char* Path;
  const unsigned char* Bytes;
  unsigned long Size;
};

extern "C" {
extern const TEmbeddedFile CoilEmbeddedFiles[] __attribute__((weak));
extern const int CoilEmbeddedCount __attribute__((weak));
}
