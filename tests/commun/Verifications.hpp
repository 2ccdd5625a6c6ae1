#pragma once
// Small checks shared by the tests: counting a motif in a captured log, and waiting a bounded time for a
// condition that another thread makes true.

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace AuralinTests {

inline std::size_t occurrences(const std::string& texte, const std::string& motif) {
    std::size_t n = 0;
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// Polls until the condition holds, for at most a few seconds; whether it held.
template <typename Condition> bool attends(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

} // namespace AuralinTests
