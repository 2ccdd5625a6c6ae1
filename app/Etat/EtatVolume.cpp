// Each room's volume, paced towards the sender.

#include "app/Etat/Etat.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "app/Etat/ReactionErreur.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <algorithm>
#include <cmath>

namespace Auralin {

namespace {

// A level the speaker shows this close to the one asked for is the one asked for: the sender converts levels
// to decibels and back.
constexpr double ecartVolumeConfirme = 0.0005;
// Limits of the wait in volumeRegle: a look every 10 ms for 10 s, so about 1000 looks at most.
constexpr Duree attenteMaxVolumeRegle = std::chrono::seconds(10);
constexpr Duree periodeVolumeRegle = std::chrono::milliseconds(10);

std::string ligneVolume(const std::string& nom, const std::string& suite) {
    return "volume « " + AuralinAirPlay::Journal::nomBorne(nom) + " » : " + suite;
}

} // namespace

void Etat::regleVolume(const Id& id, double niveau) {
    if (arretCommence()) return;
    // A level set by hand ends the keys' mute of that room: there is no level to restore any more.
    if (niveauxAvantMuet().contains(id)) niveauxAvantMuet.modifie([&](auto& niveaux) { niveaux.erase(id); });
    regleVolume(id, niveau, true);
}

// Records the wanted level, then leaves the sending to planifieVolume. `retenu` says whether the
// level is also stored in the preferences.
void Etat::regleVolume(const Id& id, double niveau, bool retenu) {
    if (arretCommence()) return;
    const auto nom = nomDe(id);
    // Checked before the clamp, which would let a NaN through and turn an infinity into 0 or 1.
    // Finite values are brought into range: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    if (!std::isfinite(niveau)) {
        note(ligneVolume(nom, "valeur refusée (" + texteDouble(niveau) + ")"));
        return;
    }
    const double v = std::clamp(niveau, 0.0, 1.0);
    if (piecesFactices()) {
        modifieFactice(id, v, std::nullopt);
        return;
    }
    // A new request clears the error shown for the previous one.
    erreursVolume.modifie([&](auto& erreurs) { erreurs.erase(id); });
    volumesDemandes.modifie([&](auto& volumes) { volumes[id] = v; });
    ++compteursVolumeParPiece_[id].demandes;
    if (retenu) {
        auto retenue = preferences_->pieces().contains(id.valeurBrute())
                           ? preferences_->pieces().at(id.valeurBrute())
                           : PieceRetenue{.nom = nom, .vueLe = DateCalendrier::maintenant()};
        retenue.nom = nom;
        retenue.volume = v;
        // An unknown kind leaves the stored one in place.
        if (const auto genre = genreDe(id)) retenue.genre = *genre;
        preferences_->enregistre(std::move(retenue), id, true);
    }
    noteActivite();
    // Only the latest level is kept. If 0.35 and then 0.40 are asked for while 0.30 is being sent,
    // 0.35 is never sent.
    reglagesVolume_[id].voulu = v;
    planifieVolume(id);
}

void Etat::planifieVolume(const Id& id) {
    const auto trouve = reglagesVolume_.find(id);
    if (trouve == reglagesVolume_.end()) return;
    auto& reglage = trouve->second;
    // The send already under way or planned takes care of the newest level: a planned one reads
    // `voulu` when it starts, a running one compares it at its end.
    if (reglage.occupe()) return;
    const auto maintenant = HorlogeContinue::now();
    const auto prochain = reglage.prochainEnvoi(maintenant);
    if (prochain <= maintenant) {
        reglage.enCours = true;
        // The send holds the state: it must end, and clear `enCours`, whatever happens meanwhile.
        Auralin::lance(principal_, [etat = shared_from_this(), id]() -> asio::awaitable<void> {
            co_await etat->envoieVolume(id);
        });
        return;
    }
    reglage.planifie =
        Auralin::lance(principal_, [faible = weak_from_this(), id, prochain]() -> asio::awaitable<void> {
            co_await dorsJusqua(prochain);
            const auto etat = faible.lock();
            if (!etat) co_return;
            // Cleared before the call below, so that the entry no longer counts as planned when
            // planifieVolume looks at it.
            etat->reglagesVolume_[id].planifie.reset();
            etat->planifieVolume(id);
        });
}

asio::awaitable<void> Etat::envoieVolume(Id id) {
    if (!reglagesVolume_.contains(id)) co_return;
    // Copied because `voulu` can change during the send; the copy is compared with it at the end.
    const double niveau = reglagesVolume_[id].voulu;
    reglagesVolume_[id].dernierEnvoi = HorlogeContinue::now();
    const auto nom = nomDe(id);
    const auto texte = texteFixe(niveau, 0, 2);

    const auto& tous = etats();
    const auto etatEnceinte = tous.find(id);
    const auto activiteEnceinte =
        etatEnceinte == tous.end() ? Activite::eteinte : activite(etatEnceinte->second);
    // A speaker that is off is sent nothing: the level is counted as held back and logged.
    if (activiteEnceinte == Activite::eteinte) {
        ++compteursVolumeParPiece_[id].retenus;
        note(ligneVolume(nom, texte + " retenu pour le prochain allumage"));
    } else {
        ++compteursVolumeParPiece_[id].envois;
        std::optional<AuralinAirPlay::ErreurAirPlay> refus;
        try {
            co_await envoi_->regleVolume(niveau, id);
        } catch (const AuralinAirPlay::ErreurAirPlay& erreur) {
            refus = erreur;
        }
        if (!refus) {
            note(ligneVolume(nom, texte + " demandé"));
        } else {
            // After a refusal the error is published, the keys learn of it through
            // noteRefusVolume, and the request is withdrawn so that it no longer stands as
            // awaiting confirmation.
            erreursVolume.modifie([&](auto& erreurs) { erreurs.insert_or_assign(id, *refus); });
            noteRefusVolume(id);
            volumesDemandes.modifie([&](auto& volumes) { volumes.erase(id); });
            note(ligneVolume(nom,
                             texte + " refusé, " + refus->description() + " ; " + reaction(*refus).conseil));
        }
    }

    auto& reglage = reglagesVolume_[id];
    reglage.enCours = false;
    // Exact comparison is right here, as `niveau` is a plain copy of `voulu`. If 0.55 was asked
    // for while 0.40 was being sent, the two differ and another send is planned.
    if (reglage.voulu != niveau)
        planifieVolume(id);
    else
        volumeVuEnPlace();
}

void Etat::volumeVuEnPlace() {
    // A copy, since the loop erases from the published map.
    const auto demandes = volumesDemandes();
    for (const auto& entree : demandes) {
        // Named, not bound: a lambda below captures the speaker.
        const auto& id = entree.first;
        const auto voulu = entree.second;
        if (const auto reglage = reglagesVolume_.find(id);
            reglage != reglagesVolume_.end() && (reglage->second.occupe() || reglage->second.voulu != voulu))
            continue;
        const auto& tous = etats();
        const auto etatEnceinte = tous.find(id);
        // A request is kept while the speaker connects without a reported volume, or while the
        // reported volume is still off. For 0.5 asked, a reported 0.4997 drops the request and
        // 0.49 keeps it. An unknown speaker, or one that neither connects nor reports a volume,
        // drops it.
        bool garde = false;
        if (etatEnceinte != tous.end()) {
            const auto& enceinte = etatEnceinte->second;
            if (enceinte.cas() == AuralinAirPlay::EtatEnceinte::Cas::connexion) garde = true;
            if (const auto volume = enceinte.volume())
                garde = std::abs(*volume - voulu) >= ecartVolumeConfirme;
        }
        if (!garde) volumesDemandes.modifie([&](auto& volumes) { volumes.erase(id); });
    }
}

// Waits until no send is planned or running for the room. It also returns at the time limit,
// without telling the caller which of the two happened.
asio::awaitable<void> Etat::volumeRegle(Id id) {
    const auto limite = HorlogeContinue::now() + attenteMaxVolumeRegle;
    for (;;) {
        // Looked up again on each turn, because the map may change during the sleep.
        const auto reglage = reglagesVolume_.find(id);
        if (reglage == reglagesVolume_.end() || !reglage->second.occupe()) co_return;
        if (HorlogeContinue::now() >= limite) co_return;
        // Not cut short by the caller's cancellation: a cancelled wait would spin until the limit.
        co_await dorsSansInterruption(periodeVolumeRegle);
    }
}

CompteursVolume Etat::compteursVolume(const Id& id) const {
    const auto compteurs = compteursVolumeParPiece_.find(id);
    return compteurs == compteursVolumeParPiece_.end() ? CompteursVolume{} : compteurs->second;
}

} // namespace Auralin
