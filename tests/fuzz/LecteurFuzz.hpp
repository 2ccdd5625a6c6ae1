#pragma once
// The fuzzer's bytes read as the choices that build a value: one byte, a short text, a 64-bit number; zeros
// once they run out.

#include <cstddef>
#include <cstdint>
#include <string>

namespace AuralinFuzz {

class LecteurFuzz {
public:
    LecteurFuzz(const std::uint8_t* donnees, std::size_t taille) : donnees_(donnees), taille_(taille) {}
    bool fini() const { return position_ >= taille_; }
    std::uint8_t octet() { return fini() ? 0 : donnees_[position_++]; }
    // At most `longueurMax` - 1 bytes, its length first.
    std::string texte(std::size_t longueurMax = 24) {
        const std::size_t longueur = octet() % longueurMax;
        std::string t;
        for (std::size_t i = 0; i < longueur && !fini(); ++i)
            t += static_cast<char>(octet());
        return t;
    }
    std::uint64_t entier() {
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i)
            n = (n << 8) | octet();
        return n;
    }

private:
    const std::uint8_t* donnees_;
    std::size_t taille_;
    std::size_t position_ = 0;
};

} // namespace AuralinFuzz
