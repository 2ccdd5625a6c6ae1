#pragma once
// A test's wait for a state that another process reaches in its own time.

#include <chrono>
#include <functional>
#include <thread>

namespace AuralinTests {

// Polls `condition` every 10 ms for up to `delai` (a guard against hangs, not a measure).
inline bool attendsQue(const std::function<bool()>& condition,
                       std::chrono::milliseconds delai = std::chrono::seconds(10)) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace AuralinTests
