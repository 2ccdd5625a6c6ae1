#pragma once
// ChaCha20-Poly1305 (RFC 8439) with the nonce that every encrypted AirPlay format uses: 4 zero bytes, then a
// 64-bit little-endian counter that belongs to one key and one direction.
//
// One instance holds one key for one direction, set up once, so that sealing a packet on the audio path
// allocates nothing and only the nonce changes from call to call.

#include "airplay/Commun/Octets.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct evp_cipher_ctx_st;

namespace AuralinAirPlay {

class ChaCha20Poly1305 {
public:
    static constexpr std::size_t octetsCle = 32;
    static constexpr std::size_t octetsEtiquette = 16;
    static constexpr std::size_t octetsNonce = 12;

    using Etiquette = std::span<std::uint8_t, octetsEtiquette>;
    using Nonce = std::array<std::uint8_t, octetsNonce>;

    enum class Sens : std::uint8_t { scellement, ouverture };
    enum class Ouverture : std::uint8_t { reussie, etiquetteFausse, refusee };

    // Throws std::bad_alloc when no cipher context can be had. A key the library refuses (any length but
    // 32 bytes) makes every later call fail instead, as a refused seal or open.
    ChaCha20Poly1305(OctetsVue cle, Sens sens);
    ~ChaCha20Poly1305();
    ChaCha20Poly1305(ChaCha20Poly1305&& autre) noexcept;
    ChaCha20Poly1305(const ChaCha20Poly1305&) = delete;
    ChaCha20Poly1305& operator=(const ChaCha20Poly1305&) = delete;
    ChaCha20Poly1305& operator=(ChaCha20Poly1305&&) = delete;

    // The AirPlay nonce: 4 zero bytes, then `compteur` little-endian.
    static Nonce nonce(std::uint64_t compteur) noexcept;

    // Encrypts `clair` into `chiffre` (same size) and writes the tag; false when the library refuses.
    bool scelle(const Nonce& nonce, OctetsVue donneesAuthentifiees, OctetsVue clair,
                std::span<std::uint8_t> chiffre, Etiquette etiquette) noexcept;

    // Decrypts `chiffre` into `clair` (same size). On any outcome but `reussie`, `clair` holds nothing
    // usable.
    Ouverture ouvre(const Nonce& nonce, OctetsVue donneesAuthentifiees, OctetsVue chiffre,
                    std::span<const std::uint8_t, octetsEtiquette> etiquette,
                    std::span<std::uint8_t> clair) noexcept;

    // The library's text of its oldest pending error (and clears them all), for the messages that quote it.
    static std::string texteErreur();

private:
    evp_cipher_ctx_st* contexte_;
    Sens sens_;
    bool pret_;
};

} // namespace AuralinAirPlay
