// Stopping everything while the application runs on, and the one stop before it quits.

#include "app/Etat/Etat.hpp"

#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Echeance.hpp"
#include "fondation/RepriseUnique.hpp"

namespace Auralin {

asio::awaitable<void> Etat::arreteTout(Duree attenteMax) {
    if (arretCommence()) co_return;
    const auto soi = shared_from_this();
    if (!niveauxAvantMuet().empty()) niveauxAvantMuet.regle({});
    if (const auto& factices = piecesFactices()) {
        auto pieces = *factices;
        for (auto& piece : pieces)
            if (piece.etat.cas() == EtatPiece::Cas::connexion || piece.etat.cas() == EtatPiece::Cas::allumee)
                piece.etat = EtatPiece::eteinte();
        piecesFactices.regle(std::move(pieces));
        co_return;
    }
    // Every switch-on made before gives up at its next check, or turns its speaker off again.
    ++arretsDemandes_;
    raisonDernierArret_ = "« tout arrêter » demandé";
    captureForcee.regle(false);
    if (const auto attendues = videReprise(); attendues > 0)
        note("reprise : " + std::to_string(attendues) + " pièce(s) retirée(s) (tout arrêter)");
    if (!preferences_->reprendDernieresPieces()) {
        if (const auto dernieres = preferences_->dernieresPieces().size(); dernieres > 0) {
            note("tout arrêter : " + std::to_string(dernieres) +
                 " pièce(s) allumée(s) en dernier oubliée(s) pour le prochain lancement (reprise au lancement "
                 "désactivée)");
            preferences_->oublieDernieresPieces();
        }
    }
    co_await diffusion_->arreteTout(attenteMax, "tout arrêter");
}

asio::awaitable<void> Etat::arretePourQuitter(Duree attenteMax) {
    if (arretCommence()) co_return;
    const auto soi = shared_from_this();
    arretCommence.regle(true);
    captureForcee.regle(false);
    for (const auto* tache : {&examenPlanifie_, &expirationPlanifiee_})
        if (tache->valide()) tache->annule();
    boucleSilence_.arrete();
    boucleStatistiques_.arrete();
    arreteEcouteTouches();

    // The coordinator bounds its wait for the job in flight, not the ordered stop that follows: a sender or a
    // sound server that never answers would hold the quit forever. Past this bound the quit goes on.
    const auto debut = HorlogeContinue::now();
    auto fin = std::make_shared<RepriseUnique<bool>>();
    Auralin::lance(principal_, [diffusion = diffusion_, attenteMax, fin]() -> asio::awaitable<void> {
        co_await diffusion->arretePourQuitter(attenteMax);
        fin->reprend(true);
    });
    const bool fini =
        co_await attendsJusqua(fin, principal_, echeanceDans(attenteMaxArretPourQuitter), false, false);
    if (!fini)
        note("ATTENTION arrêt : arrêt ordonné pas fini en " + libelle(HorlogeContinue::now() - debut) +
             ", fermeture sans l'attendre");

    if (surveillance_) co_await surveillance_->arrete();
    co_await arreteEnEcoute();
    co_await preferences_->ecrisEnAttente();
}

} // namespace Auralin
