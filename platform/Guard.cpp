// Where every event handler runs, on every system: whatever it throws ends in the error box, never in the
// system's dispatch.
#include <exception>

#include "Forms.h"

void TApplication::Guard(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& E) {
    ShowException(E.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}
