#pragma once
// One device played over AirPlay 1 (RAOP), with the session settings the factory chose for it: the same
// steps as an AirPlay 2 output, without lateness count, with the progress messages as its events.

#include "airplay/Decouverte/DecouverteAppareil.hpp"
#include "airplay/Groupe/GroupeSortieNoyau.hpp"
#include "airplay/Raop/RaopBilan.hpp"
#include "airplay/Raop/RaopCible.hpp"
#include "airplay/Raop/RaopEtat.hpp"
#include "airplay/Raop/RaopReglages.hpp"

#include <string>
#include <vector>

namespace AuralinAirPlay {

class GroupeSortieRaop final : public GroupeSortieNoyau<RaopEtat, RaopBilan> {
public:
    // Opens nothing; its sessions are the library's.
    GroupeSortieRaop(const DecouverteAppareil& appareil, RaopReglages reglages, GroupeRole role);
    // Its sessions made by `fabrique` instead.
    GroupeSortieRaop(const DecouverteAppareil& appareil, RaopReglages reglages, GroupeRole role, Fabrique fabrique);

    const RaopReglages& reglages() const noexcept { return reglages_; }
    const RaopCible& cible() const noexcept { return cible_; }
    // "ancien protocole en clair (RAOP, auth-setup, ALAC, progression flux)", by the settings.
    std::string protocole() const override;
    // The progress values the session sent; none without a session.
    asio::awaitable<std::vector<std::string>> progressions();

private:
    void complete(GroupeBilanSortie& bilan, const RaopBilan& session) const override;

    const RaopReglages reglages_;
    const RaopCible cible_;
};

} // namespace AuralinAirPlay
