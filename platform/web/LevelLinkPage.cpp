// Levels that travel as links: a link's level offered on the page (link.js) before the program reads its Levels
// folder, and written there with SaveLevel as every save is.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Forms.h"
#include "LevelGrid.h"
#include "LevelLink.h"

EM_JS(char*, coil_link_fragment, (), {
  const f = CoilLink.fragment();
  return f === null ? 0 : allocateUTF8(f);
});
EM_JS(void, coil_link_offer, (const char* Name, const char* Free),
      { CoilLink.track(CoilLink.offer(UTF8ToString(Name), UTF8ToString(Free))); });
EM_JS(void, coil_link_persist, (), { CoilLink.track(CoilLevels.persist()); });
EM_JS(int, coil_link_result, (), { return CoilLink.result(); });
EM_JS(void, coil_link_answered, (const char* Text, int Refused), { CoilLink.answered(UTF8ToString(Text), Refused); });

// What the player answers to an offer (link.js gives the same numbers).
enum { OfferNotNow, OfferAdd, OfferReplace, OfferAddAsFree };

namespace {

// A link that names no level is offered under this name.
const std::string UnnamedLevel = "level from a link";

bool FileExists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0;
}

// Whether the file at Path holds Grid's cells. A file too short to be a level holds another one.
bool Holds(const std::string& Path, const TLevelGrid& Grid) {
  TLevelGrid There{};
  try {
    LoadLevel(Path, There);
  } catch (const EInOutError& E) {
    if (E.ErrorCode() == ioReadBeyondEnd) return false;
    throw;
  }
  return There == Grid;
}

void Answer(const std::string& Text, bool Refused = false) { coil_link_answered(Text.c_str(), Refused); }

// The page's answer to what it was last asked. The program is in main here, which ends by leaving the runtime alive:
// resumed from an awaited promise, that end would reach the page as an uncaught error; resumed by a sleep's timer,
// it is the quiet end it always is.
int PageAnswer() {
  int Result;
  while ((Result = coil_link_result()) < 0) emscripten_sleep(10);
  return Result;
}

}  // namespace

// Called once at start-up, before any form is made: the page holds the program there while it asks.
void OfferLinkedLevel() {
  char* Raw = coil_link_fragment();
  if (!Raw) return;
  const std::string Fragment = Raw;
  std::free(Raw);
  TLevelLink Link;
  try {
    if (!ReadLevelLink(Fragment, Link)) return;
  } catch (const ELevelLink& E) {
    Answer(std::string("This link holds no level: ") + E.what() + ". Nothing was added to your levels.", true);
    return;
  }
  const std::string Name = Link.Name.empty() ? UnnamedLevel : Link.Name;
  const std::string LevelsFolder = Application->LevelsFolder();
  const std::string Path = LevelsFolder + Name + ".dat";
  std::string Free;
  if (FileExists(Path)) {
    if (Holds(Path, Link.Grid)) {
      Answer(Name + ".dat is in your levels already.");
      return;
    }
    for (int N = 2; Free.empty(); ++N) {
      const std::string Candidate = NumberedLevelName(Name, N);
      if (!FileExists(LevelsFolder + Candidate + ".dat")) Free = Candidate;
    }
  }
  coil_link_offer(Name.c_str(), Free.c_str());
  const int Choice = PageAnswer();
  if (Choice == OfferNotNow) {
    Answer("");
    return;
  }
  const std::string Added = Choice == OfferAddAsFree ? Free : Name;
  // Answered either way: a failure is the error box's to tell, and a reload does not ask again.
  try {
    SaveLevel(LevelsFolder + Added + ".dat", Link.Grid);
  } catch (const EInOutError&) {
    Answer("");
    throw;
  }
  // As after every save: to the browser's storage, and if it refuses, the level is not kept and the box says so.
  coil_link_persist();
  if (const int Refused = PageAnswer()) {
    Answer("");
    throw InOutError(Refused == 1 ? ioDiskFull : ioAccessDenied);
  }
  Answer(Added + ".dat is added to your levels.");
}
