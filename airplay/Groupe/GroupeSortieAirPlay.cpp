/*
 * Plugs the AirPlay 2 session into the shared output core: the first constructor supplies the
 * factory the core calls on opening, and the two overrides add what the core leaves to each
 * protocol. Once a block has left, apresEnvoi compares the clock with its send instant and counts
 * it if late; complete later copies that count into the report.
 */
#include "airplay/Groupe/GroupeSortieAirPlay.hpp"

#include "airplay/Groupe/GroupePompe.hpp"
#include "airplay/Groupe/GroupeSessionReelle.hpp"
#include "airplay/Session/SessionEnceinte.hpp"

#include <utility>

namespace AuralinAirPlay {

GroupeSortieAirPlay::GroupeSortieAirPlay(const DecouverteAppareil& appareil, AudioEncodage encodage, GroupeRole role)
    : GroupeSortieAirPlay(appareil, encodage, role,
                          [cible = SessionCible(appareil), encodage](const asio::any_io_executor& executeur,
                                                                 const GroupeContexteSortie& contexte) {
                              using Reelle = GroupeSessionReelle<SessionEnceinte, SessionEtat, SessionBilan>;
                              // The target was copied into the factory, so `appareil` need not
                              // outlive the constructor; the clock and time server come from the
                              // context only at opening.
                              auto session = SessionEnceinte::cree(executeur, cible, contexte.horloge,
                                                                   contexte.serveurTemps,
                                                                   SessionReglages{.encodage = encodage});
                              return std::make_shared<Reelle>(
                                  std::move(session), [](SessionEnceinte& s, const AudioBloc& bloc) noexcept {
                                      return s.flux().envoie(bloc, false);
                                  });
                          }) {}

GroupeSortieAirPlay::GroupeSortieAirPlay(const DecouverteAppareil& appareil, AudioEncodage encodage, GroupeRole role,
                                         Fabrique fabrique)
    : GroupeSortieNoyau(appareil.identifiant, appareil.nomService, appareil.adresse.hote, encodage, role,
                        std::move(fabrique)),
      cible_(SessionCible(appareil)) {}

void GroupeSortieAirPlay::complete(GroupeBilanSortie& bilan, const SessionBilan& session) const {
    bilan.blocsEnRetard = enRetard_.load(std::memory_order_relaxed);
    bilan.evenements = session.evenements.parNature;
}

void GroupeSortieAirPlay::apresEnvoi(const AudioBloc& bloc, const HorlogeCommune& horloge) noexcept {
    const auto maintenant = Auralin::HorlogeContinue::now();
    // One clock reading serves both terms. The comparison is strict: a block exactly retardNotable
    // late is not counted.
    if (maintenant - horloge.instantEnvoi(bloc.horodatage, maintenant) > GroupePompe::retardNotable)
        enRetard_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace AuralinAirPlay
