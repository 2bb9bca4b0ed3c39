// The queue of what waits for a form's windows.
#include "WindowsToCome.h"

#include <algorithm>

bool TWindowsToCome::Later(const void* For, std::function<void()> Op) {
  if (Made) return false;
  Waiting.emplace_back(For, std::move(Op));
  return true;
}

void TWindowsToCome::Make() {
  if (Made) return;
  Made = true;
  // Each runs as it would have at once; whatever it does further to the windows now happens at once too.
  const auto Ops = std::move(Waiting);
  Waiting.clear();
  for (const auto& Op : Ops) Op.second();
}

void TWindowsToCome::Forget(const void* For) {
  Waiting.erase(std::remove_if(Waiting.begin(), Waiting.end(), [For](const auto& Op) { return Op.first == For; }),
                Waiting.end());
}
