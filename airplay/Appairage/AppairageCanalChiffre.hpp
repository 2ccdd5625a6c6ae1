#pragma once
// The encrypted framing that an AirPlay 2 speaker expects on a connection once it is paired: every byte
// travels inside ChaCha20-Poly1305 frames, each direction with its own key and frame counter (never sent).
//
// A frame is L (2 bytes, little-endian, also the additional authenticated data), L encrypted bytes and a
// 16-byte tag. This side puts at most 1024 clear bytes in a frame; it accepts any L from the peer.

#include "airplay/Appairage/CleSymetrique.hpp"
#include "airplay/Commun/ChaCha20Poly1305.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Transport/TransformationFlux.hpp"

#include <cstddef>
#include <cstdint>

namespace AuralinAirPlay {

class AppairageCanalChiffre final : public TransformationFlux {
public:
    static constexpr std::size_t tailleMaxBloc = 1024;
    // Length prefix plus tag.
    static constexpr std::size_t surcoutTrame = 2 + ChaCha20Poly1305::octetsEtiquette;

    AppairageCanalChiffre(const CleSymetrique& cleSortante, const CleSymetrique& cleEntrante);

    // Clear bytes in, whole frames out (⌈n / 1024⌉ of them); fails with `chiffrement`.
    Octets chiffre(OctetsVue clair) override;
    // Bytes as they arrive in, the clear bytes of every frame completed so far out (possibly none); fails
    // with `chiffrement` on a frame that does not authenticate, which stays pending and is refused again.
    Octets dechiffre(OctetsVue recu) override;

    const CleSymetrique& cleSortante() const noexcept { return cleSortante_; }
    const CleSymetrique& cleEntrante() const noexcept { return cleEntrante_; }
    std::uint64_t compteurSortant() const noexcept { return compteurSortant_; }
    std::uint64_t compteurEntrant() const noexcept { return compteurEntrant_; }
    std::size_t octetsEnAttente() const noexcept { return enAttente_.size(); }

private:
    CleSymetrique cleSortante_;
    CleSymetrique cleEntrante_;
    ChaCha20Poly1305 scelleur_;
    ChaCha20Poly1305 ouvreur_;
    std::uint64_t compteurSortant_ = 0;
    std::uint64_t compteurEntrant_ = 0;
    Octets enAttente_;
};

} // namespace AuralinAirPlay
