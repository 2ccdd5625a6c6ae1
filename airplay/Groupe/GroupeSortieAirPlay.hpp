#pragma once
// One device played over AirPlay 2: owns at most one session, counts the blocks it sends late, and gives the
// session's states and report in the group's terms.

#include "airplay/Decouverte/DecouverteAppareil.hpp"
#include "airplay/Groupe/GroupeSortieNoyau.hpp"
#include "airplay/Session/SessionBilan.hpp"
#include "airplay/Session/SessionCible.hpp"
#include "airplay/Session/SessionEtat.hpp"

#include <atomic>
#include <cstdint>

namespace AuralinAirPlay {

class GroupeSortieAirPlay final : public GroupeSortieNoyau<SessionEtat, SessionBilan> {
public:
    // Opens nothing; its sessions are the library's.
    GroupeSortieAirPlay(const DecouverteAppareil& appareil, AudioEncodage encodage, GroupeRole role);
    // Its sessions made by `fabrique` instead.
    GroupeSortieAirPlay(const DecouverteAppareil& appareil, AudioEncodage encodage, GroupeRole role,
                        Fabrique fabrique);

    const SessionCible& cible() const noexcept { return cible_; }

private:
    std::string protocole() const override { return "AirPlay 2"; }
    void complete(GroupeBilanSortie& bilan, const SessionBilan& session) const override;
    void apresEnvoi(const AudioBloc& bloc, const HorlogeCommune& horloge) noexcept override;

    const SessionCible cible_;
    // Blocks sent more than the pump's notable lateness after their send instant.
    std::atomic<std::int64_t> enRetard_{0};
};

} // namespace AuralinAirPlay
