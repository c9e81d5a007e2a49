#pragma once
// Waiting on the test's own thread for something another thread or process
// does, no event loop run meanwhile.
#include <chrono>
#include <thread>

namespace fw::test {

// Whether done() comes true within the limit: what never gets there fails its
// test instead of hanging it.
template <typename Condition>
[[nodiscard]] bool
waitWithoutEvents(Condition done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace fw::test
