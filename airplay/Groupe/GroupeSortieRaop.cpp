#include "airplay/Groupe/GroupeSortieRaop.hpp"

#include "airplay/Groupe/GroupeSessionReelle.hpp"
#include "airplay/Raop/RaopSession.hpp"

#include <utility>

namespace AuralinAirPlay {

GroupeSortieRaop::GroupeSortieRaop(const DecouverteAppareil& appareil, RaopReglages reglages, GroupeRole role)
    : GroupeSortieRaop(appareil, reglages, role,
                       [cible = RaopCible(appareil), reglages](const asio::any_io_executor& executeur,
                                                              const GroupeContexteSortie& contexte) {
                           using Reelle = GroupeSessionReelle<RaopSession, RaopEtat, RaopBilan>;
                           // Without a time-report function, the session reads the timing server's own report.
                           auto session =
                               RaopSession::cree(executeur, cible, contexte.horloge, contexte.serveurTemps, reglages);
                           return std::make_shared<Reelle>(
                               std::move(session),
                               [](RaopSession& s, const AudioBloc& bloc) noexcept { return s.envoie(bloc); });
                       }) {}

GroupeSortieRaop::GroupeSortieRaop(const DecouverteAppareil& appareil, RaopReglages reglages, GroupeRole role,
                                   Fabrique fabrique)
    : GroupeSortieNoyau(appareil.identifiant, appareil.nomService, appareil.adresseRaop().hote,
                        encodageAttendu(reglages.trames), role, std::move(fabrique)),
      reglages_(std::move(reglages)), cible_(RaopCible(appareil)) {}

std::string GroupeSortieRaop::protocole() const {
    return std::string("ancien protocole en clair (RAOP") + (reglages_.authSetup ? ", auth-setup" : "") + ", " +
           (reglages_.trames == RaopTrames::brutes ? "ALAC non compressé" : "ALAC") + ", progression " +
           std::string(valeurBrute(reglages_.progression)) + ")";
}

asio::awaitable<std::vector<std::string>> GroupeSortieRaop::progressions() {
    const auto s = session();
    if (!s) co_return std::vector<std::string>{};
    const auto bilan = co_await s->bilan();
    co_return bilan.progressions;
}

void GroupeSortieRaop::complete(GroupeBilanSortie& bilan, const RaopBilan& session) const {
    if (!session.progressions.empty())
        bilan.evenements["progress"] = static_cast<std::int64_t>(session.progressions.size());
}

} // namespace AuralinAirPlay
