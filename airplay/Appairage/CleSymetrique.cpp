/*
 * Owns a copy of the key bytes and overwrites them through efface before they are released or
 * replaced; a moved-from key is left empty.
 */
#include "airplay/Appairage/CleSymetrique.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <limits>

namespace AuralinAirPlay {

CleSymetrique::CleSymetrique(OctetsVue octets) : octets_(octets.begin(), octets.end()) {}

CleSymetrique CleSymetrique::aleatoire(std::size_t taille) {
    Octets octets(taille);
    // RAND_bytes takes an int, so a larger size is refused before the cast could alter it.
    if (taille > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        RAND_bytes(octets.data(), static_cast<int>(taille)) != 1)
        throw ErreurAirPlay::chiffrement("générateur aléatoire indisponible");
    CleSymetrique cle(octets);
    OPENSSL_cleanse(octets.data(), octets.size());
    return cle;
}

CleSymetrique::CleSymetrique(const CleSymetrique& autre) = default;

CleSymetrique::CleSymetrique(CleSymetrique&& autre) noexcept : octets_(std::move(autre.octets_)) {
    autre.octets_.clear();
}

CleSymetrique& CleSymetrique::operator=(const CleSymetrique& autre) {
    if (this != &autre) {
        // Wiped first, since the assignment may free the old buffer with the key still in it. On
        // self-assignment this would destroy the key being copied, hence the test above.
        efface();
        octets_ = autre.octets_;
    }
    return *this;
}

CleSymetrique& CleSymetrique::operator=(CleSymetrique&& autre) noexcept {
    if (this != &autre) {
        efface();
        octets_ = std::move(autre.octets_);
        autre.octets_.clear();
    }
    return *this;
}

CleSymetrique::~CleSymetrique() {
    efface();
}

void CleSymetrique::efface() noexcept {
    // Zeroes the bytes but keeps the size, so callers replace or drop octets_ afterwards.
    if (!octets_.empty()) OPENSSL_cleanse(octets_.data(), octets_.size());
}

bool operator==(const CleSymetrique& a, const CleSymetrique& b) noexcept {
    return a.octets_.size() == b.octets_.size() &&
           CRYPTO_memcmp(a.octets_.data(), b.octets_.data(), a.octets_.size()) == 0;
}

} // namespace AuralinAirPlay
