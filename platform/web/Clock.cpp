// The steady clock that the game seeds its random numbers from, as the page's own monotonic clock. Libc++'s own
// reports a failing clock_gettime with std::system_error, whose every message text, category and printf come with
// it: 8 KB more of the module sent, for an error the page's clock cannot have.
#include <emscripten.h>

#include <chrono>

std::chrono::steady_clock::time_point std::chrono::steady_clock::now() noexcept {
  return time_point(std::chrono::duration_cast<duration>(std::chrono::duration<double, std::milli>(emscripten_get_now())));
}
