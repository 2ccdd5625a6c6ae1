#pragma once
// An ALAC decoder over libavcodec: ALAC frames in, interleaved stereo signed 16-bit frames out. It is made
// first, then given the stream's 24-byte codec configuration, which opens it.

#include "plateforme/SourceAudio.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace AuralinPlateforme {

class DecompresseurALAC {
public:
    static constexpr int canauxSortie = 2;

    // Statut::codecIndisponible when libavcodec has no ALAC decoder or memory runs out.
    static StatutAudio cree(std::unique_ptr<DecompresseurALAC>& resultat) noexcept;

    DecompresseurALAC(const DecompresseurALAC&) = delete;
    DecompresseurALAC& operator=(const DecompresseurALAC&) = delete;
    ~DecompresseurALAC();

    // libavcodec takes the configuration in its atom form and refuses what it cannot decode; a configuration
    // given twice is refused with Statut::parametreRefuse.
    StatutAudio regleConfiguration(std::span<const std::uint8_t> configuration) noexcept;

    // Pulls packets and writes their frames at `sortie`, at most `capacite` stereo frames. A decoded frame
    // that is not 16-bit stereo stops the fill with Statut::formatRefuse; one that would not fit, with
    // Statut::sortieTropPetite.
    Remplissage remplis(SourcePaquets& source, std::int16_t* sortie, std::size_t capacite) noexcept;

    void reinitialise() noexcept;

private:
    DecompresseurALAC() = default;
    // Sends one packet and writes the frames it gives after the `ecrites` already there.
    StatutAudio decode(std::span<const std::uint8_t> paquet, std::int16_t* sortie, std::size_t capacite,
                       std::size_t& ecrites) noexcept;

    AVCodecContext* contexte_ = nullptr;
    AVFrame* trame_ = nullptr;
    AVPacket* paquet_ = nullptr;
    bool ouvert_ = false;
    // libavcodec reads a little past the end of a packet: packets are copied here, followed by zeros.
    std::vector<std::uint8_t> tampon_;
};

} // namespace AuralinPlateforme
