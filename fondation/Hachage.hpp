#pragma once
// Feeding several fields into one hash, in order, for value types that hash field by field.

#include <cstddef>
#include <functional>

namespace Auralin {

class Hacheur {
public:
    template <typename T> Hacheur& ajoute(const T& valeur) {
        // The 64-bit golden-ratio mix of boost::hash_combine: order-sensitive and cheap.
        etat_ ^= std::hash<T>{}(valeur) + 0x9e3779b97f4a7c15ULL + (etat_ << 6) + (etat_ >> 2);
        return *this;
    }
    // +0.0 and -0.0 are equal, so they must hash alike.
    Hacheur& ajoute(double valeur) { return ajoute<double>(valeur == 0.0 ? 0.0 : valeur); }
    std::size_t valeur() const noexcept { return etat_; }

private:
    std::size_t etat_ = 0;
};

} // namespace Auralin
