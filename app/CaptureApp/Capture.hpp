#pragma once
// The capture of the followed app's sound: its streams are moved onto a sink of our own (so that it is heard
// only on the speakers), that sink is recorded, and the frames go synchronously, as interleaved stereo floats,
// into the sender (`VoieCapture`). The process objects it is made for are the programs of sound-server clients
// (`ProcessusAudio::objet`).
//
// `prepare`, `lance`, `changeProcessus` and `arrete` block on the sound server: they are called from a
// background thread, never from the main executor nor from the server's loop thread, one at a time. Order:
// prepare → lance → optionally ouvreEcriture → any number of changeProcessus and compteurs → arrete. A failed
// step leaves what was made before it until `arrete`. A stopped capture is not started again.
//
// The owner stops a capture with `arrete` before dropping it; a capture dropped while it runs hands its
// teardown to the platform's own thread rather than blocking the thread that drops it.

#include "app/CaptureApp/CompteursCapture.hpp"
#include "app/CaptureApp/ErreurCapture.hpp"
#include "app/CaptureApp/VoieCapture.hpp"

#include "airplay/Contrat/EnvoiAudio.hpp"
#include "plateforme/PriseSon.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Auralin {

class Capture final {
public:
    // The name the capture shows on the server (its sink's description).
    static constexpr const char* nom = "Auralin";

    // Touches no system service. Without `prise`, the capture goes through the PulseAudio client API.
    explicit Capture(std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                     std::shared_ptr<AuralinPlateforme::PriseSon> prise = nullptr);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Told of each stream of another program that came onto the capture's sink and was sent back to the
    // computer (`PriseSon::quandRenvoi`), on the platform's thread. Set before `prepare`.
    void quandRenvoi(AuralinPlateforme::PriseSon::SurRenvoi surRenvoi) {
        prise_->quandRenvoi(std::move(surRenvoi));
    }
    // Makes the capture sink for these programs and opens its recording; gives the format as a log text
    // ("48000 Hz, 2 canaux, 32 bits, entrelacé"). Throws ErreurCapture.
    std::string prepare(const std::vector<std::uint32_t>& objets);
    // Starts the reading, then moves the programs' streams onto the sink. With `ecriture` false, frames are
    // counted as set aside until `ouvreEcriture`. Throws ErreurCapture.
    void lance(bool ecriture);
    void ouvreEcriture() noexcept { voie_->ecriture(true); }
    // Captures these programs instead; gives those it now holds. Throws ErreurCapture.
    std::vector<std::uint32_t> changeProcessus(const std::vector<std::uint32_t>& objets);
    // Stops the reading, puts every stream back where it was, removes the sink. Idempotent; the counters,
    // `objets` and `frequence` stay.
    void arrete() noexcept;

    CompteursCapture compteurs() const noexcept { return voie_->compteurs(frequence_); }
    const std::set<std::uint32_t>& objets() const noexcept { return objets_; }
    double frequence() const noexcept { return frequence_; }

    // Nothing on Linux asks the user for the right to capture: the first reading cycle proves it works.
    static std::int32_t demandeAutorisation() noexcept { return 0; }

private:
    std::shared_ptr<AuralinPlateforme::PriseSon> prise_;
    std::shared_ptr<VoieCapture> voie_;
    // Whether the platform was asked to make the sink (it then has something to take down).
    bool entame_ = false;
    bool tap_ = false;
    std::set<std::uint32_t> objets_;
    double frequence_ = 0;
};

} // namespace Auralin
