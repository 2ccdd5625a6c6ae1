#pragma once
// An ALAC encoder over libavcodec: interleaved signed 16-bit frames in, one ALAC frame per packet out.
//
// libavcodec opens its ALAC encoder with 4096-frame frames whatever it is asked; the frame size is set after
// opening, and the cookie this layer reports describes the frames it really makes (see cookie()).

#include "plateforme/SourceAudio.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace AuralinPlateforme {

class CompresseurALAC {
public:
    // The cookie as an "alac" atom: 4-byte size, 4-byte type, 4 bytes of version and flags, then the 24-byte
    // codec configuration.
    static constexpr std::size_t tailleCookie = 36;

    // Statut::formatRefuse unless 1 or 2 channels at a rate that fits 32 bits and 1 to 4096 frames per packet;
    // libavcodec's refusals as its own error numbers.
    static StatutAudio cree(double frequence, int canaux, int imagesParPaquet,
                            std::unique_ptr<CompresseurALAC>& resultat) noexcept;

    CompresseurALAC(const CompresseurALAC&) = delete;
    CompresseurALAC& operator=(const CompresseurALAC&) = delete;
    ~CompresseurALAC();

    int imagesParPaquet() const noexcept;
    // The frame length is this encoder's packet size; the maximum frame size and the average bit rate are
    // written 0 ("not given"), since libavcodec computes them for its 4096-frame frames; the largest run
    // ("maxRun") is the format's usual 255, which libavcodec leaves at 0.
    std::span<const std::uint8_t> cookie() const noexcept { return cookie_; }
    // Every packet fits in this many bytes: a frame stored without compression and its headers.
    std::size_t tailleMaximalePaquet() const noexcept;

    // Pulls one packet's worth of frames and writes the packet at the start of `sortie`; returns 1 packet and
    // its size in `taillePaquet`. A source that stops with a status before the frame is whole keeps what it
    // gave for the next fill; a source whose input ends sends the shorter last frame.
    Remplissage remplis(SourceImages<std::int16_t>& source, std::span<std::uint8_t> sortie,
                        std::size_t& taillePaquet) noexcept;

    // Drops frames waiting for a whole packet.
    void reinitialise() noexcept { imagesEnAttente_ = 0; }

private:
    CompresseurALAC() = default;
    StatutAudio ouvre(double frequence, int canaux, int imagesParPaquet) noexcept;
    StatutAudio alloueTrame() noexcept;
    void range(const std::int16_t* images, std::size_t nombre) noexcept;
    Remplissage encode(std::span<std::uint8_t> sortie, std::size_t& taillePaquet) noexcept;

    AVCodecContext* contexte_ = nullptr;
    AVFrame* trame_ = nullptr;
    AVPacket* paquet_ = nullptr;
    int canaux_ = 0;
    std::size_t imagesEnAttente_ = 0;
    std::array<std::uint8_t, tailleCookie> cookie_{};
};

} // namespace AuralinPlateforme
