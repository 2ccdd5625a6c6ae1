#pragma once
// Follows the sound server's clients, streams, sinks and default sink over its own connection, picked up
// again a second after the server went (a restarted PipeWire is common), then less and less often while it
// stays away: each event of those kinds re-reads the whole state on `travailleurPulse()` (its four requests in
// one round) and hands it on. The events of a burst give one reading, and a reading starts no sooner than
// 250 ms after the previous one, plus 5 ms per stream and client it found: a client that changed its 200
// streams' properties every 100 ms kept the worker reading and publishing back to back, each reading the longer
// for every stream. While a reading waits for its turn, the watch stops listening (the reading will see what
// changed meanwhile) and listens again as the reading starts: events heard then are wake-ups for nothing, and
// 100 a second cost it 11 ms of CPU a second on a loaded machine.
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
    // Lock held: listens to the server's events, or stops.
    void ecoute(pa_context* contexte, bool oui);
    void prevoisLecture();
    // On the platform's thread: reads once the spacing since the previous reading allows it.
    void relisEnSonTemps();
    void relis();
    void publie(std::optional<EtatSon> etat);
    void retiensPendantDeplacements(EtatSon& etat);

    struct Suivi {
        FluxPulse flux;
        // When it was last seen moving.
        Auralin::HorlogeContinue::time_point deplace;
    };
    static constexpr auto fenetreDeplacement = std::chrono::milliseconds(500);
    static constexpr auto espacementMinimal = std::chrono::milliseconds(250);
    static constexpr auto espacementParObjet = std::chrono::milliseconds(5);

    // Held while the connection is used or taken away.
    std::mutex garde_;
    std::unique_ptr<ConnexionPulse> connexion_;
    // Under the connection's lock: whether the events are left unheard until the next reading.
    bool sourde_ = false;
    std::atomic<bool> lecturePrevue_ = false;
    // Under `publication_`: the receiver is called only while started.
    std::mutex publication_;
    Recepteur recepteur_;
    // On the platform's thread: the streams as last told, and when the next reading may start.
    std::map<std::uint32_t, Suivi> suivis_;
    Auralin::Instant lecturePermise_{};
    Auralin::Minuterie minuterie_{travailleurPulse()};
    Auralin::Minuterie espacement_{travailleurPulse()};
};

} // namespace AuralinPlateforme
