/*
 * Places one speaker's time requests relative to two marks, the start of the follow-up and the
 * sending of SETUP, using reports the caller supplies. commence() must come first, since the host
 * it stores selects the row read by the other methods. The firewall diagnosis needs the SETUP mark
 * and returns the original error without it.
 */
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"

#include "airplay/Commun/Journal.hpp"

#include "fondation/Sommeil.hpp"

#include <algorithm>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;
using Auralin::Instant;

void HorlogeSuiviDemandesTemps::commence(std::string adresse, const HorlogeBilanTemps& bilan, Instant maintenant) {
    adresse_ = std::move(adresse);
    // The server's count may include earlier sessions: with 40 requests now and 43 later,
    // demandes() gives 3.
    avant_ = bilan.requetesDe(adresse_);
    debut_ = maintenant;
}

const HorlogeSourceTemps* HorlogeSuiviDemandesTemps::source(const HorlogeBilanTemps& bilan) const {
    return bilan.source(adresse_);
}

std::int64_t HorlogeSuiviDemandesTemps::demandes(const HorlogeBilanTemps& bilan) const {
    // A host's row can be dropped and begun again from zero: 40 before and 2 now would give -38,
    // hence the floor.
    return std::max<std::int64_t>(0, bilan.requetesDe(adresse_) - avant_);
}

std::optional<Instant> HorlogeSuiviDemandesTemps::derniere(const HorlogeBilanTemps& bilan) const {
    const auto* s = source(bilan);
    if (!debut_ || !s || s->derniere < *debut_) return std::nullopt;
    return s->derniere;
}

std::optional<Duree> HorlogeSuiviDemandesTemps::premiereApresSetup(const HorlogeBilanTemps& bilan) const {
    const auto* s = source(bilan);
    if (!instantSetup_ || !s) return std::nullopt;
    return s->premiere - *instantSetup_;
}

asio::awaitable<ErreurAirPlay> HorlogeSuiviDemandesTemps::diagnostiquePareFeu(
    ErreurAirPlay echec, bool setupAcquitte, std::function<HorlogeBilanTemps()> bilan, std::string journal,
    std::string domaine) const {
    if (!echec.evoquePareFeu() || !setupAcquitte || !instantSetup_) co_return echec;
    // The value may change or go while we sleep: keep what the verdict needs.
    const Instant setup = *instantSetup_;
    const std::string adresse = adresse_;

    // Only the rest of the second is slept: 300 ms after SETUP, 700 ms remain; after a full
    // second, nothing.
    const Duree reste = setup + attenteDemandeDeTemps - HorlogeContinue::now();
    if (reste > Duree::zero()) co_await Auralin::dorsSansInterruption(reste);

    // Fetched after the sleep, to include requests that arrived meanwhile, and held in a local
    // because `s` points into it.
    const HorlogeBilanTemps rapport = bilan();
    if (const auto* s = rapport.source(adresse); s && s->derniere >= setup) co_return echec;

    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(HorlogeContinue::now() - setup);
    Journal::erreur(domaine, [&] {
        return journal + " : aucune demande de temps de l'enceinte depuis l'envoi du SETUP (il y a " +
               std::to_string(millis.count()) + " ms) et échec " + echec.code() + " : pare-feu probable";
    });
    co_return ErreurAirPlay::pareFeu();
}

} // namespace AuralinAirPlay
