#pragma once
// The capture's real-time path: each recorded run of frames goes, as interleaved stereo floats, to the sender
// through `EnvoiAudio::ecrit`, counted and metered on the way. It runs on the sound server's audio thread:
// it takes no lock, allocates nothing (its interleaving buffer is made once, here) and never blocks; the
// counters are atomics that any thread reads as a snapshot.
//
// Layouts, by the recording's channel count (4-byte samples, whole frames only): two channels are handed on
// in place, without a copy or a frame limit; one (or none declared) is copied to both channels; three or more
// give their first two. A copy holds at most `imagesMax` frames: the frames beyond are lost.
//
// Frames the recording skipped never reach the sender: while writing is open they are lost, and counted apart
// too, so that music the sound server dropped before the capture is told as such; while it is closed they
// are set aside like the others.

#include "app/CaptureApp/CompteursCapture.hpp"

#include "airplay/Contrat/EnvoiAudio.hpp"
#include "plateforme/PriseSon.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Auralin {

class VoieCapture final : public AuralinPlateforme::LecteurPrise {
public:
    static constexpr std::int64_t imagesMax = 16384;

    explicit VoieCapture(std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi);

    // Before the first run: the recording's channels, and the rate whose second is one level window.
    void regleFormat(std::uint32_t canaux, double frequence) noexcept;
    // Whether frames go to the sender (sequentially consistent); while closed they are only counted.
    void ecriture(bool ouverte) noexcept { ecritureOuverte_.store(ouverte); }

    void recois(const void* donnees, std::size_t octets) noexcept override;
    void saute(std::size_t images) noexcept override;

    // From any thread at any time; each counter is read by itself.
    CompteursCapture compteurs(double frequence) const noexcept;

private:
    void mesure(const float* echantillons, std::int64_t images) noexcept;

    std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi_;
    std::unique_ptr<float[]> entrelace_;
    std::uint32_t canaux_ = 2;
    std::int64_t echantillonsParFenetre_ = 96000;

    std::atomic<std::int64_t> appels_ = 0;
    std::atomic<std::int64_t> imagesEcrites_ = 0;
    std::atomic<std::int64_t> imagesPerdues_ = 0;
    std::atomic<std::int64_t> imagesEcartees_ = 0;
    std::atomic<std::int64_t> imagesSauteesParLeServeur_ = 0;
    std::atomic<bool> ecritureOuverte_ = true;
    std::atomic<std::int64_t> nanosecondesMax_ = 0;
    std::atomic<double> puissance_ = 0;
    std::atomic<float> crete_ = 0;

    // The audio thread's own.
    double sommeCarres_ = 0;
    std::int64_t echantillons_ = 0;
    float creteCapture_ = 0;
};

} // namespace Auralin
