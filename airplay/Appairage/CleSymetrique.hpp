#pragma once
// A secret key held as bytes: the SRP session key and the per-direction channel keys. Its bytes are wiped
// when it goes, it compares in constant time, and it has no printed form, so that it cannot leak into a log.

#include "airplay/Commun/Octets.hpp"

#include <cstddef>

namespace AuralinAirPlay {

class CleSymetrique {
public:
    explicit CleSymetrique(OctetsVue octets);
    // `taille` fresh bytes from the system's cryptographic generator; fails with `chiffrement`.
    static CleSymetrique aleatoire(std::size_t taille);

    CleSymetrique(const CleSymetrique& autre);
    CleSymetrique(CleSymetrique&& autre) noexcept;
    CleSymetrique& operator=(const CleSymetrique& autre);
    CleSymetrique& operator=(CleSymetrique&& autre) noexcept;
    ~CleSymetrique();

    OctetsVue octets() const noexcept { return octets_; }
    std::size_t taille() const noexcept { return octets_.size(); }

    friend bool operator==(const CleSymetrique& a, const CleSymetrique& b) noexcept;

private:
    void efface() noexcept;

    Octets octets_;
};

} // namespace AuralinAirPlay
