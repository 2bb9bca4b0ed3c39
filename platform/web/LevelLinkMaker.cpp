// The link the editor's page makes of a level in the Levels folder (link.js, Link to a level). Only that page has
// the button, so only its program carries this.
#include <emscripten.h>

#include <string>

#include "Forms.h"
#include "LevelGrid.h"
#include "LevelLink.h"

namespace {
std::string LinkText;
}

// The link's fragment for the level FileName in the Levels folder: 0 and the fragment, 1 and why the level cannot
// be a link, or 2 and the error box's text when the file cannot be read. The text is LevelLinkText's until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE int CoilLevelLink(const char* FileName) {
  std::string Name = FileName;
  TLevelGrid Grid{};
  try {
    LoadLevel(Application->LevelsFolder() + Name, Grid);
  } catch (const EInOutError& E) {
    LinkText = ErrorBoxText(E.what());
    return 2;
  }
  // The Levels folder lists .dat in any case; the level's name is what comes before it.
  if (Name.size() >= 4) {
    std::string Tail = Name.substr(Name.size() - 4);
    for (char& C : Tail) C = static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
    if (Tail == ".dat") Name.resize(Name.size() - 4);
  }
  try {
    // A name that would not be a file name somewhere is left out: the player who opens the link names it.
    LinkText = LevelLinkFragment(Grid, IsLevelName(Name) ? Name : "");
  } catch (const ELevelLink& E) {
    LinkText = E.what();
    return 1;
  }
  return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* CoilLevelLinkText() { return LinkText.c_str(); }
