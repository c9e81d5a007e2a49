#pragma once
// The pause between two attempts of a part upload or a download. Stop-aware, so a
// cancelled job never sits out a wait; injectable, so tests record delays instead of
// sleeping.

#include <chrono>
#include <functional>
#include <stop_token>

namespace fw {

// Waits `delay` unless a stop is requested first; returns false when the stop ended it.
using RetryWait = std::function<bool(std::chrono::milliseconds delay, std::stop_token stop)>;

// The real wait: sleeps, but wakes at once on a stop request.
bool sleepUnlessStopped(std::chrono::milliseconds delay, std::stop_token stop);

}  // namespace fw
