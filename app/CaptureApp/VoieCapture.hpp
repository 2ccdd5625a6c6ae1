#pragma once
// The capture's real-time path: each recorded run of frames goes, as interleaved stereo floats, to the sender
// through `EnvoiAudio::ecrit`, counted and metered on the way. It runs on the sound server's audio thread:
// it takes no lock, allocates nothing (its interleaving buffer is made once, here) and never blocks; the
// counters are atomics that any thread reads as a snapshot.
//
// Layouts, by the recording's channel count (4-byte samples, whole frames only): two channels are handed on
// in place, without a copy or a frame limit; one (or none declared) is copied to both channels; three or more
// give their first two. A copy holds at most `imagesMax` frames: the frames beyond are lost. So are those the
// sender does not take; both are counted apart too, so that the log can tell why frames were lost.
//
// Frames the recording skipped never reach the sender: while writing is open they are lost, and counted apart
// too, so that music the sound server dropped before the capture is told as such; while it is closed they
// are set aside like the others.
//
// A recording can also stop coming for a while (a sound server that stalls, a loop thread kept busy): the
// sender then gives the rooms silence in its place, from `EnvoiAudio::arretEntree` after the last run. While
// writing is open, each wait between two runs longer than that is a stop of the recording, and the time
// beyond it counts among the lost frames, as what the rooms got as silence; a stop going on is counted up to
// the moment the counters are read, or to the end of the reading. Frames that the server then says it
// dropped (a reader that stalls lets the server's buffer fill) are skipped frames, but lost only beyond that
// silence: the rooms did not lose them twice.

#include "app/CaptureApp/CompteursCapture.hpp"

#include "airplay/Contrat/EnvoiAudio.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "plateforme/PriseSon.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace Auralin {

class VoieCapture final : public AuralinPlateforme::LecteurPrise {
public:
    static constexpr std::int64_t imagesMax = 16384;

    explicit VoieCapture(std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi);

    // Before the first run: the recording's channels, and its rate (a second of it is one level window).
    void regleFormat(std::uint32_t canaux, double frequence) noexcept;
    // Whether frames go to the sender (sequentially consistent); while closed they are only counted.
    void ecriture(bool ouverte) noexcept { ecritureOuverte_.store(ouverte); }

    void recois(const void* donnees, std::size_t octets) noexcept override;
    void saute(std::size_t images) noexcept override;
    // The reading ends (the capture is being stopped): a stop going on ends here, and the runs that the
    // teardown still brings count no stop.
    void termine() noexcept;

    // From any thread at any time. The recording's stops are read together, as one record; each other counter
    // is read by itself.
    CompteursCapture compteurs(double frequence) const noexcept;

private:
    // The instants below as counts of the clock's ticks; `aucun` for none.
    static constexpr Duree::rep aucun = std::numeric_limits<Duree::rep>::min();

    // The stops of the recording as the readers see them, all of a time, with the clock read with them.
    struct Arrets {
        Duree::rep derniereArrivee = aucun;
        std::int64_t nombre = 0;
        Duree::rep duree = 0;
        Duree::rep maintenant = 0;
    };

    void mesure(const float* echantillons, std::int64_t images) noexcept;
    // Counts `images` lost, and for this cause.
    void perds(std::atomic<std::int64_t>& cause, std::int64_t images) noexcept;
    void noteArrivee(Instant arrivee) noexcept;
    Arrets lisArrets() const noexcept;

    std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi_;
    std::unique_ptr<float[]> entrelace_;
    std::uint32_t canaux_ = 2;
    std::int64_t echantillonsParFenetre_ = 96000;

    std::atomic<std::int64_t> appels_ = 0;
    std::atomic<std::int64_t> imagesEcrites_ = 0;
    std::atomic<std::int64_t> imagesPerdues_ = 0;
    std::atomic<std::int64_t> imagesEcartees_ = 0;
    std::atomic<std::int64_t> imagesSauteesParLeServeur_ = 0;
    std::atomic<std::int64_t> imagesRefuseesParLEnvoi_ = 0;
    std::atomic<std::int64_t> imagesAuDelaDeLaCopie_ = 0;
    // The last run's arrival, the stops of the recording that ended and how long they lasted: one record that
    // the audio thread alone writes, each write between two steps of `sequence_` (odd while under way), so
    // that a reader who saw it move reads again, never a stop's duration without its count. The writer
    // neither waits nor retries.
    std::atomic<std::uint64_t> sequence_ = 0;
    std::atomic<Duree::rep> derniereArrivee_ = aucun;
    std::atomic<std::int64_t> arrets_ = 0;
    std::atomic<Duree::rep> dureeArrets_ = 0;
    // The end of the reading.
    std::atomic<Duree::rep> fin_ = aucun;
    std::atomic<bool> ecritureOuverte_ = true;
    std::atomic<std::int64_t> nanosecondesMax_ = 0;
    std::atomic<double> puissance_ = 0;
    std::atomic<float> crete_ = 0;

    // The audio thread's own.
    double frequence_ = 48000;
    // The last stop's silence, in frames, not yet matched by frames the server said it dropped, and when it
    // ended.
    std::int64_t silenceArret_ = 0;
    Instant finArret_{};
    double sommeCarres_ = 0;
    std::int64_t echantillons_ = 0;
    float creteCapture_ = 0;
};

} // namespace Auralin
