#pragma once
// The recent times the system took the keys away from the listener: more than five within ten seconds and
// the listener gives up instead of taking them back again.

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <cstddef>
#include <vector>

namespace Auralin {

class FenetreDesactivations {
public:
    static constexpr Duree fenetre = std::chrono::seconds(10);
    static constexpr std::size_t limite = 5;

    // Records one disable at `maintenant`, forgets those more than ten seconds older, and answers whether
    // to give up (more than five in the window, this one included).
    bool note(Instant maintenant);

private:
    std::vector<Instant> recentes_;
};

} // namespace Auralin
