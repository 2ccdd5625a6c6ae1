/*
 * Makes speakers out of devices. Devices sharing a group id are collected together and each other
 * device stands alone; every set goes through construit, which puts the leader first and takes the
 * model and access from it. The finished speakers are sorted last, once their names are known.
 */
#include "airplay/Decouverte/DecouverteEnceinte.hpp"

#include "airplay/Commun/Volume.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Decouverte/DecouverteCle.hpp"
#include "fondation/Hachage.hpp"
#include "plateforme/ComparaisonTextes.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace AuralinAirPlay {
namespace {

// The sync leader, then the announced group leader, then the smallest id.
bool mene(const DecouverteAppareil& a, const DecouverteAppareil& b) {
    // Each flag decides only when the two devices differ on it; equal flags fall through to the
    // next rule, which keeps this a valid strict order for the sort.
    if (a.chefDeSynchro() != b.chefDeSynchro()) return a.chefDeSynchro();
    if (a.chefDeGroupe() != b.chefDeGroupe()) return a.chefDeGroupe();
    return DecouverteCle::normalise(a.identifiant.valeurBrute()) < DecouverteCle::normalise(b.identifiant.valeurBrute());
}

std::optional<double> niveau(std::optional<double> decibels) {
    if (!decibels) return std::nullopt;
    try {
        return ConversionVolume::niveau(*decibels);
    } catch (const ErreurAirPlay&) {
        return std::nullopt; // a volume that is not finite is no volume
    }
}

bool avant(const DecouverteEnceinte& a, const DecouverteEnceinte& b) {
    // Speakers whose names compare equal are ordered by raw id, so the result does not depend on
    // the order of discovery.
    if (const int ordre = AuralinPlateforme::compareNaturellement(a.enceinte.nom, b.enceinte.nom); ordre != 0)
        return ordre < 0;
    return a.id().valeurBrute() < b.id().valeurBrute();
}

} // namespace

std::optional<double> DecouverteEnceinte::volumeInitialDecibels() const {
    // Construit sorts the devices first, so the leader's volume wins and a later member's serves
    // only when those before it announce none.
    for (const auto& appareil : appareils)
        if (auto volume = appareil.volumeInitialDecibels()) return volume;
    return std::nullopt;
}

std::vector<DecouverteEnceinte> DecouverteEnceinte::regroupe(const std::vector<DecouverteAppareil>& appareils) {
    std::vector<DecouverteEnceinte> enceintes;
    std::map<std::string, std::vector<DecouverteAppareil>> groupes;
    for (const auto& appareil : appareils) {
        if (auto tsid = appareil.identifiantSynchro())
            groupes[*tsid].push_back(appareil);
        else
            enceintes.push_back(construit({appareil}, std::nullopt));
    }
    for (auto& [tsid, membres] : groupes)
        enceintes.push_back(construit(std::move(membres), tsid));
    std::stable_sort(enceintes.begin(), enceintes.end(), avant);
    return enceintes;
}

DecouverteEnceinte DecouverteEnceinte::construit(std::vector<DecouverteAppareil> appareils,
                                                 const std::optional<std::string>& tsid) {
    // Must come before everything below: front() is the leader only once sorted, and the addresses
    // and member ids are collected in this same order. Both calls in regroupe pass at least one
    // device, which front() needs.
    std::stable_sort(appareils.begin(), appareils.end(), mene);
    // A reference into the vector, still read for chefDesigne after the vector has been moved into
    // the result. Moving a vector hands over its storage, so the reference stays valid; copying
    // the elements elsewhere and dropping this vector would break it.
    const auto& chef = appareils.front();
    std::vector<AdresseEnceinte> adresses;
    std::vector<IdentifiantEnceinte> membres;
    std::optional<std::string> nomDeGroupe;
    for (const auto& appareil : appareils) {
        adresses.push_back(appareil.adresse);
        if (tsid) membres.push_back(appareil.identifiant);
        if (!nomDeGroupe) nomDeGroupe = appareil.nomDeGroupe();
    }
    DecouverteEnceinte enceinte{
        .enceinte = Enceinte{.id = tsid ? IdentifiantEnceinte(*tsid) : chef.identifiant,
                             .nom = tsid && nomDeGroupe ? *nomDeGroupe : chef.nom(),
                             .modele = chef.modele(),
                             .genre = tsid ? GenreEnceinte::paireStereo : chef.genreSeul(),
                             .adresses = std::move(adresses),
                             .acces = chef.acces(),
                             .volumeInitial = std::nullopt,
                             .membres = std::move(membres)},
        .appareils = std::move(appareils),
        .chefDesigne = !tsid || chef.chefDeSynchro()};
    // Filled in afterwards because the lookup reads the devices already stored in the result.
    enceinte.enceinte.volumeInitial = niveau(enceinte.volumeInitialDecibels());
    return enceinte;
}

std::size_t DecouverteEnceinte::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(enceinte).ajoute(chefDesigne);
    for (const auto& appareil : appareils)
        hacheur.ajoute(appareil);
    return hacheur.valeur();
}

} // namespace AuralinAirPlay
