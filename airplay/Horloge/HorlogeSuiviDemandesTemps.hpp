#pragma once
// How one speaker asks for the time around a session's SETUP, read from the timing server's report.
// A speaker that accepted SETUP and sends no time request within a second most likely cannot reach us over
// UDP: a firewall. The session then fails with a time-out that says nothing of the cause; the diagnosis
// below names it.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Horloge/HorlogeBilanTemps.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class HorlogeSuiviDemandesTemps {
public:
    // How long after SETUP a speaker is given to ask for the time before a firewall is suspected.
    static constexpr Auralin::Duree attenteDemandeDeTemps = std::chrono::seconds(1);

    // Follows one host (as the server keys it), counting from the requests the server already has of it.
    void commence(std::string adresse, const HorlogeBilanTemps& bilan,
                  Auralin::Instant maintenant = Auralin::HorlogeContinue::now());
    void setupEnvoye(Auralin::Instant maintenant = Auralin::HorlogeContinue::now()) { instantSetup_ = maintenant; }

    std::optional<Auralin::Instant> instantSetup() const noexcept { return instantSetup_; }

    // Requests from the host since `commence`, never negative.
    std::int64_t demandes(const HorlogeBilanTemps& bilan) const;
    // The host's latest request, when it came since `commence`.
    std::optional<Auralin::Instant> derniere(const HorlogeBilanTemps& bilan) const;
    // From SETUP to the host's first request ever seen: negative when it had asked before this SETUP.
    std::optional<Auralin::Duree> premiereApresSetup(const HorlogeBilanTemps& bilan) const;

    // The error to report for a failed opening: `pareFeu` when the failure is a time-out or an internal
    // error, the speaker acknowledged SETUP and no time request came in the second after it; `echec`
    // otherwise. Waits until that second has passed, even when cancelled. `bilan` gives the server's
    // current report and may run on any thread; name it before the co_await (gcc 12 relocates temporaries
    // of a co_await expression bitwise, which breaks a lambda that captures a report by value).
    asio::awaitable<ErreurAirPlay> diagnostiquePareFeu(ErreurAirPlay echec, bool setupAcquitte,
                                                       std::function<HorlogeBilanTemps()> bilan, std::string journal,
                                                       std::string domaine) const;

private:
    const HorlogeSourceTemps* source(const HorlogeBilanTemps& bilan) const;

    std::string adresse_;
    std::int64_t avant_ = 0;
    std::optional<Auralin::Instant> debut_;
    std::optional<Auralin::Instant> instantSetup_;
};

} // namespace AuralinAirPlay
