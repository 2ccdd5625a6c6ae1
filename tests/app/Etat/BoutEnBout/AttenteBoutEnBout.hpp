#pragma once
// What the state's end-to-end tests share: a bounded wait in real time on the main executor, and the log lines
// as one text for the test's record and its failure messages.

#include "fondation/Sommeil.hpp"

#include <asio/awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace AuralinTests {

// Waits until `condition` holds (20 s at most), looking every 50 ms.
inline asio::awaitable<bool> attends(std::function<bool()> condition) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 400; ++i) {
        if (condition()) co_return true;
        co_await Auralin::dors(50ms);
    }
    co_return condition();
}

inline std::string texteJournal(const std::vector<std::string>& lignes) {
    std::string texte;
    for (const auto& ligne : lignes)
        texte += ligne + "\n";
    return texte;
}

inline bool uneLigneCommencePar(const std::vector<std::string>& lignes, const std::string& debut) {
    return std::any_of(lignes.begin(), lignes.end(), [&](const std::string& ligne) { return ligne.starts_with(debut); });
}

} // namespace AuralinTests
