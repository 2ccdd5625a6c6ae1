#pragma once
// Turns interleaved 32-bit float audio, mono or stereo at any rate, into the one shape every speaker takes:
// 44100 Hz, interleaved stereo, signed 16-bit in the processor's byte order. Resampling and the conversion to
// 16 bits go through libsoxr at its high quality, without dither so that silence stays exactly zero; at
// exactly 44100 Hz no resampler is made and samples are only converted. Mono goes to both output channels.
//
// The converter pulls its input from a source (SourceImages) and writes straight into the caller's buffer;
// once created it allocates nothing of its own while converting.

#include "plateforme/SourceAudio.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

struct soxr;

namespace AuralinPlateforme {

class ConvertisseurPCM {
public:
    static constexpr double frequenceSortie = 44100;
    static constexpr int canauxSortie = 2;

    // Statut::formatRefuse unless 1 or 2 channels at a finite rate above 0; the resampler's refusal as
    // Statut::reechantillonnageRefuse.
    static StatutAudio cree(double frequence, int canaux, std::unique_ptr<ConvertisseurPCM>& resultat) noexcept;

    ConvertisseurPCM(const ConvertisseurPCM&) = delete;
    ConvertisseurPCM& operator=(const ConvertisseurPCM&) = delete;
    ~ConvertisseurPCM();

    // Writes up to `capacite` stereo frames at `sortie`, pulling input as it needs. It stops when the buffer
    // is full, when the source answers with a non-zero status (returned with the frames written), or, once the
    // source has said that its input ended, when everything the resampler held has come out; the converter
    // then gives nothing more until it is reset.
    Remplissage remplis(SourceImages<float>& source, std::int16_t* sortie, std::size_t capacite) noexcept;

    // Forgets the input held and any end of input: ready for a new stream.
    void reinitialise() noexcept;

private:
    ConvertisseurPCM(int canaux, double rapport, soxr* reechantillonneur) noexcept
        : canaux_(canaux), rapport_(rapport), reechantillonneur_(reechantillonneur) {}

    Remplissage remplisSansReechantillonner(SourceImages<float>& source, std::int16_t* sortie,
                                            std::size_t capacite) noexcept;
    Remplissage remplisEnReechantillonnant(SourceImages<float>& source, std::int16_t* sortie,
                                           std::size_t capacite) noexcept;
    // Frames the resampler gives out of the input it already holds; `finie` lets it drain its filter.
    std::size_t extrais(std::int16_t* sortie, std::size_t capacite, bool finie) noexcept;
    // The resampler writes `canaux_` samples per frame; mono is spread in place to both channels.
    void etaleEnStereo(std::int16_t* sortie, std::size_t images) const noexcept;

    int canaux_;
    double rapport_; // input frames per output frame
    soxr* reechantillonneur_;
    bool entreeFinie_ = false;
};

} // namespace AuralinPlateforme
