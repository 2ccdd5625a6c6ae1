#include "airplay/Groupe/GroupeSorties.hpp"

#include "airplay/Groupe/GroupeSortieAirPlay.hpp"
#include "airplay/Groupe/GroupeSortieRaop.hpp"

namespace AuralinAirPlay {

namespace {

void verifieAcces(const DecouverteAppareil& appareil) {
    const auto acces = appareil.acces();
    switch (acces.cas()) {
    case ExigenceAcces::Cas::aucune: return;
    case ExigenceAcces::Cas::codeAffiche: throw ErreurAirPlay::codeRequis();
    case ExigenceAcces::Cas::motDePasse: throw ErreurAirPlay::motDePasseRequis();
    case ExigenceAcces::Cas::nonPriseEnCharge: throw ErreurAirPlay::nonPrisEnCharge(*acces.raison());
    }
}

std::shared_ptr<GroupeSortie> sortiePour(const DecouverteAppareil& appareil, AudioEncodage encodage,
                                         const RaopReglages& raop, GroupeRole role) {
    if (!appareil.raopEnClair()) return std::make_shared<GroupeSortieAirPlay>(appareil, encodage, role);
    auto reglages = raop;
    reglages.authSetup = appareil.raopAuthSetup();
    return std::make_shared<GroupeSortieRaop>(appareil, std::move(reglages), role);
}

} // namespace

std::vector<std::shared_ptr<GroupeSortie>> groupeSorties(const DecouverteEnceinte& enceinte, AudioEncodage encodage,
                                                         const RaopReglages& raop) {
    if (enceinte.appareils.empty()) throw ErreurAirPlay::introuvable();
    const bool paire = enceinte.enceinte.genre == GenreEnceinte::paireStereo && enceinte.appareils.size() > 1;
    std::vector<std::shared_ptr<GroupeSortie>> sorties;
    for (const auto& appareil : enceinte.appareils) {
        const auto role = !paire ? GroupeRole::seule
                          : sorties.empty() ? GroupeRole::chefDePaire
                                            : GroupeRole::membreDePaire;
        verifieAcces(appareil);
        sorties.push_back(sortiePour(appareil, encodage, raop, role));
    }
    return sorties;
}

} // namespace AuralinAirPlay
