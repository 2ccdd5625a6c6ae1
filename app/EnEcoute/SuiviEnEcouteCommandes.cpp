// The tracker's transport commands and consent requests, and what their answers say of consent.

#include "app/EnEcoute/SuiviEnEcoute.hpp"

namespace Auralin {

// ---- Commands and consent ----

asio::awaitable<void> SuiviEnEcoute::pause(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::pause, app);
}
asio::awaitable<void> SuiviEnEcoute::reprend(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::lecture, app);
}
asio::awaitable<void> SuiviEnEcoute::suivant(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::suivant, app);
}

// Resolves the target first: the app asked for, else the one of the current source. With no
// target, with Podcasts or with no open process, it throws before anything is sent. An error in
// the answer is thrown last, once consent and the published state reflect it.
asio::awaitable<void> SuiviEnEcoute::commande(CommandeAE commande, std::optional<AppEnEcoute> demandee) {
    // Alive until the player has answered, whatever its owner does meanwhile.
    const auto garde = shared_from_this();
    const auto& source = etat_().source();
    if (!demandee && !source) throw ErreurEnEcoute::rienNeJoue();
    const auto app = demandee ? *demandee : source->app;
    if (app == AppEnEcoute::podcasts) throw ErreurEnEcoute::pilotageImpossible(app);
    const auto pid = processusOuvert(app);
    if (!pid) throw ErreurEnEcoute::appFermee(app);
    // Taken before the request leaves, so the delay that publie computes includes the player's
    // answer time.
    const auto recu = HorlogeContinue::now();
    auto envoi = services_.commande;
    auto reponse = envoi(commande, app, *pid, demandeAutorisationAuxCommandes);
    const auto erreur = co_await std::move(reponse);
    if (!erreur) {
        // With consent already recorded, a success changes nothing here, not even the recorded
        // playback.
        if (record(app).pilotage != PilotageEnEcoute::autorise) {
            noteAutorisee(app);
            recalcule("autorisation " + std::string(cle(app)), recu);
        }
        co_return;
    }
    notePilotage(app, *erreur);
    recalcule("commande " + std::string(cle(app)) + " : " + std::string(erreur->cle()), recu);
    throw *erreur;
}

// A refusal comes back as a state, where commande would throw it. A closed app is thrown, since it
// says nothing of consent. An error that notePilotage does not map leaves the recorded consent as
// it was, and that value is returned.
asio::awaitable<PilotageEnEcoute> SuiviEnEcoute::demandeAutorisation(AppEnEcoute app) {
    const auto garde = shared_from_this();
    if (app == AppEnEcoute::podcasts) co_return PilotageEnEcoute::impossible;
    const auto pid = processusOuvert(app);
    if (!pid) throw ErreurEnEcoute::appFermee(app);
    const auto recu = HorlogeContinue::now();
    auto verification = services_.verifieAutorisation;
    auto reponse = verification(app, *pid, true);
    const auto erreur = co_await std::move(reponse);
    if (erreur && erreur->cas() == ErreurEnEcoute::Cas::appFermee) throw *erreur;
    if (erreur)
        notePilotage(app, *erreur);
    else
        noteAutorisee(app);
    recalcule("autorisation " + std::string(cle(app)), recu);
    co_return record(app).pilotage;
}

void SuiviEnEcoute::noteAutorisee(AppEnEcoute app) {
    auto& etat = record(app);
    // Returning here limits the re-read below to the change to authorised, instead of one read per
    // success.
    if (etat.pilotage == PilotageEnEcoute::autorise) return;
    etat.pilotage = PilotageEnEcoute::autorise;
    // The first command that goes through reads the player: it may now say what it plays.
    lanceRelecture(app, std::nullopt, Duree::zero(), false);
}

void SuiviEnEcoute::notePilotage(AppEnEcoute app, const ErreurEnEcoute& erreur) {
    auto& etat = record(app);
    switch (erreur.cas()) {
    case ErreurEnEcoute::Cas::autorisationADemander:
        etat.pilotage = PilotageEnEcoute::aDemander;
        break;
    case ErreurEnEcoute::Cas::autorisationRefusee:
        etat.pilotage = PilotageEnEcoute::refuse;
        // The title and the other texts stay. Cancelling the load keeps an artwork read still
        // under way from putting an image back.
        if (etat.morceau) etat.morceau->pochette.reset();
        annuleChargementPochette(app, "pilotage refusé");
        break;
    default:
        break;
    }
}

} // namespace Auralin
