// The capture permission request. Nothing on Linux asks the user: the probe answers at once, and the answer is
// recorded as the flow around it expects (a status of 0 is no proof: only a fed capture is).

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <chrono>

namespace Auralin {

using namespace std::chrono_literals;

namespace {

// After this long without an answer, the request shows as waiting.
constexpr Duree delaiVeilleAutorisation = 500ms;

} // namespace

asio::awaitable<void> Diffusion::demandeAutorisation() {
    if (autorisationCapture_() == AutorisationCapture::accordee || demandeEnCours_ || abandonneCreation_ || fermee_)
        co_return;
    // Set here, before anything else runs: the chain waits for the request from now on.
    demandeEnCours_ = true;
    demande_ = Auralin::lance(principal_, [soi = shared_from_this()] { return soi->interrogeAutorisation(); });
    co_await demande_.resultat();
}

asio::awaitable<void> Diffusion::interrogeAutorisation() {
    journal_("autorisation de capture : demandée au système (rien n'est demandé à l'utilisateur sur Linux)");
    const auto debut = HorlogeContinue::now();
    auto veille = Auralin::lance(principal_, [faible = weak_from_this()] { return veilleAutorisation(faible); });
    auto sonde = plateforme_.demandeAutorisation;
    const std::int32_t statut = co_await enArrierePlan(std::move(sonde));
    veille.annule();
    const auto reponse = libelle(HorlogeContinue::now() - debut);
    const bool accordee = autorisationCapture_() == AutorisationCapture::accordee;
    if (statut != 0) {
        if (!accordee) regleAutorisationCapture(AutorisationCapture::refusee);
        journal_("autorisation de capture : refusée (statut " + texteEntier(statut) + ", réponse en " + reponse + ")");
    } else {
        if (!accordee) regleAutorisationCapture(AutorisationCapture::inconnue);
        journal_("autorisation de capture : le système a répondu sans erreur en " + reponse +
                 " ; pas un accord : seule une capture qui reçoit du son l'établira");
    }
    demandeEnCours_ = false;
}

asio::awaitable<void> Diffusion::veilleAutorisation(std::weak_ptr<Diffusion> faible) {
    co_await dors(delaiVeilleAutorisation);
    if (co_await estAnnulee()) co_return;
    const auto soi = faible.lock();
    if (soi && soi->autorisationCapture_() != AutorisationCapture::accordee)
        soi->regleAutorisationCapture(AutorisationCapture::enAttente);
}

} // namespace Auralin
