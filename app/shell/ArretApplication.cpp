/*
 * Runs two tasks side by side from the first stop request: the orderly stop, and a time limit that
 * forces the exit. They share `peutTerminer_` and the start time, and whichever finishes first
 * decides how the process ends. Signals are also timed separately, so a late repeat can force the
 * exit without waiting for either task.
 */
#include "app/shell/ArretApplication.hpp"

#include "app/Etat/LibellesJournal.hpp"
#include "fondation/Sommeil.hpp"

namespace Auralin {

namespace {

constexpr std::string_view commeUnPlantage =
    "sortie forcée (enceintes et capture laissées en l'état, comme après un plantage)";

} // namespace

ArretApplication::ArretApplication(asio::any_io_executor executeur, Actions actions)
    : executeur_(std::move(executeur)), actions_(std::move(actions)) {}

// The tasks use this object's members, so they are cancelled before those go away.
ArretApplication::~ArretApplication() {
    if (arret_) arret_->annule();
    if (borne_) borne_->annule();
}

void ArretApplication::sortieForcee(const std::string& ligne) {
    actions_.journal(ligne);
    actions_.sortieForcee();
}

void ArretApplication::demandeArret(std::string_view raison, bool parSignal) {
    const Instant maintenant = HorlogeContinue::now();
    if (parSignal) {
        if (premierSignal_) {
            const Duree ecoule = maintenant - *premierSignal_;
            // Measured from the first signal, which later ones never replace: with signals at 0,
            // 20 and 70 s, the one at 20 s is only logged and the one at 70 s forces the exit.
            if (ecoule >= limiteSignaux) {
                sortieForcee(std::string(raison) + " : " + libelle(ecoule) + " après le premier signal, " +
                             std::string(commeUnPlantage));
                return;
            }
            actions_.journal(std::string(raison) + " : " + libelle(ecoule) +
                             " après le premier signal ; sortie forcée par un signal à partir de " +
                             libelle(limiteSignaux));
            return;
        }
        // No return here: a first signal goes on to start the stop, or is logged if a Quit has
        // already started it.
        premierSignal_ = maintenant;
    }
    if (!debutArret_) {
        // Set before the tasks are launched, because `borne` computes its deadline from it.
        debutArret_ = maintenant;
        actions_.journal("arrêt propre (" + std::string(raison) + ") : enceintes d'abord, puis capture");
        arret_ = lance(executeur_, arrete());
        borne_ = lance(executeur_, borne());
        return;
    }
    std::string ligne = std::string(raison) + " : arrêt déjà en cours depuis " + libelle(maintenant - *debutArret_);
    if (parSignal)
        ligne += " ; un signal reçu " + libelle(limiteSignaux) + " ou plus après celui-ci forcera la sortie";
    actions_.journal(ligne);
}

asio::awaitable<void> ArretApplication::arrete() {
    if (actions_.arreteEtat) {
        auto arretEtat = actions_.arreteEtat(); // named first: gcc 12 may destroy a temporary awaited inline twice
        co_await std::move(arretEtat);
    }
    // A cancelled stop must not announce its end or call `termine`.
    if (co_await estAnnulee()) co_return;
    actions_.journal("=== Auralin quittée ===");
    // Set before the cancel, so that a time limit which has already woken up still sees that the
    // stop is over.
    peutTerminer_ = true;
    if (borne_) borne_->annule();
    actions_.termine();
}

asio::awaitable<void> ArretApplication::borne() {
    // Counted from the request, not from this task's first turn: a main thread held up (busy, or the whole
    // process frozen) between the two must not push the bound back. Awaited apart: gcc 12 miscompiles a
    // co_await inside a short-circuit condition.
    const bool dormi = co_await dorsJusqua(*debutArret_ + borneArret);
    if (!dormi || peutTerminer_) co_return;
    sortieForcee("arrêt propre pas fini après " + libelle(borneArret) + ", " + std::string(commeUnPlantage));
}

} // namespace Auralin
