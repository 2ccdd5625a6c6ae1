#pragma once
// Follows the sound server's clients, streams, sinks and default sink over its own connection, picked up
// again a second after the server went (a restarted PipeWire is common), then less and less often while it
// stays away: each event of those kinds
// re-reads the whole state on `travailleurPulse()` (a burst of events gives one reading) and hands it on.
//
// PipeWire shows every stream it moves without a sink, and then corked on its new sink, for a moment: a stream
// without a sink keeps the sink it had, and a stream moved less than half a second ago stays playing when it
// played (a real pause is then told at the end of that half second), so that a move is not seen as a pause.

#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/EtatSon.hpp"
#include "plateforme/TravailleurPulse.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <chrono>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace AuralinPlateforme {

class VeillePulse final : public SourceEtatSon, public std::enable_shared_from_this<VeillePulse> {
public:
    static std::shared_ptr<VeillePulse> nouvelle();
    ~VeillePulse() override;

    void demarre(Recepteur recepteur) override;
    void arrete() override;

private:
    VeillePulse() = default;
    friend struct RelaisVeillePulse;

    void surConnexion(pa_context* pret);
    void prevoisLecture();
    void relis();
    void publie(std::optional<EtatSon> etat);
    void retiensPendantDeplacements(EtatSon& etat);

    struct Suivi {
        FluxPulse flux;
        // When it was last seen moving.
        Auralin::HorlogeContinue::time_point deplace;
    };
    static constexpr auto fenetreDeplacement = std::chrono::milliseconds(500);

    // Held while the connection is used or taken away.
    std::mutex garde_;
    std::unique_ptr<ConnexionPulse> connexion_;
    std::atomic<bool> lecturePrevue_ = false;
    // Under `publication_`: the receiver is called only while started.
    std::mutex publication_;
    Recepteur recepteur_;
    // On the platform's thread: the streams as last told.
    std::map<std::uint32_t, Suivi> suivis_;
    Auralin::Minuterie minuterie_{travailleurPulse()};
};

} // namespace AuralinPlateforme
