// What a window layer does to a form's system windows before they are made: kept in order, and run when they are, so
// that they end as they would have had they been made at once. Window-free, shared by the layers that put a form's
// windows off until it first shows.
#pragma once

#include <functional>
#include <utility>
#include <vector>

struct TWindowsToCome {
  bool Made = false;
  std::vector<std::pair<const void*, std::function<void()>>> Waiting;  // with the control or menu it is for
  // Runs Op now when the windows are made; otherwise keeps it for when they are and returns true.
  bool Later(const void* For, std::function<void()> Op);
  // Runs Op now when they are made, else when they are.
  void WhenMade(const void* For, std::function<void()> Op) {
    if (!Later(For, Op)) Op();
  }
  // Marks them made and runs what waited.
  void Make();
  // For (a control that goes) no longer has anything waiting.
  void Forget(const void* For);
};
