#pragma once

#include <chrono>
#include <thread>

// Looks at Condition every 10 ms until it holds, and once more when Timeout has passed.
template <typename TCondition>
bool WaitUntil(TCondition Condition, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    if (Condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
