#include "plateforme/ConnexionPulse.hpp"

#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace AuralinPlateforme {

namespace {
// A lost server is tried again a second later (a restarted one is back by then); one that stays away is tried
// less and less often, up to this: each try builds a context and reads the client's configuration, and a
// program at rest without a sound server would otherwise do so every second.
constexpr pa_usec_t delaiRelance = 1'000'000;
constexpr pa_usec_t delaiRelanceMax = 8'000'000;
}

struct RelaisConnexionPulse {
    static void etat(pa_context*, void* utilisateur) { static_cast<ConnexionPulse*>(utilisateur)->surEtat(); }
    static void relance(pa_mainloop_api*, pa_time_event*, const timeval*, void* utilisateur) {
        static_cast<ConnexionPulse*>(utilisateur)->surRelance();
    }
};

ConnexionPulse::ConnexionPulse(const std::string& nomClient, bool reconnexion, Observateur observateur)
    : nomClient_(nomClient), reconnexion_(reconnexion), observateur_(std::move(observateur)),
      boucle_(std::make_unique<BouclePulse>("auralin-pulse")), delaiProchaineRelance_(delaiRelance) {
    Verrou verrou(*this);
    connecte();
}

ConnexionPulse::~ConnexionPulse() {
    {
        Verrou verrou(*this);
        observateur_ = {};
        if (relance_ != nullptr) boucle_->api()->time_free(relance_);
        if (contexte_ != nullptr) {
            pa_context_set_state_callback(contexte_, nullptr, nullptr);
            pa_context_disconnect(contexte_);
            pa_context_unref(contexte_);
        }
    }
    boucle_.reset();
}

void ConnexionPulse::connecte() {
    if (contexte_ != nullptr) {
        pa_context_set_state_callback(contexte_, nullptr, nullptr);
        pa_context_disconnect(contexte_);
        pa_context_unref(contexte_);
    }
    contexte_ = pa_context_new(boucle_->api(), nomClient_.c_str());
    if (contexte_ == nullptr) return;
    pa_context_set_state_callback(contexte_, &RelaisConnexionPulse::etat, this);
    // Autospawning a server of our own would hide the user's being absent.
    if (pa_context_connect(contexte_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) surEtat();
}

bool ConnexionPulse::pret() const {
    return contexte_ != nullptr && pa_context_get_state(contexte_) == PA_CONTEXT_READY;
}

int ConnexionPulse::erreur() const {
    if (contexte_ == nullptr) return PA_ERR_CONNECTIONREFUSED;
    const int numero = pa_context_errno(contexte_);
    return numero != 0 ? numero : PA_ERR_CONNECTIONTERMINATED;
}

int ConnexionPulse::attendsPret() {
    for (;;) {
        if (contexte_ == nullptr) return PA_ERR_CONNECTIONREFUSED;
        const auto etat = pa_context_get_state(contexte_);
        if (etat == PA_CONTEXT_READY) return 0;
        if (!PA_CONTEXT_IS_GOOD(etat)) return erreur();
        boucle_->attends();
    }
}

void ConnexionPulse::attends(pa_operation* operation) {
    if (operation == nullptr) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) boucle_->attends();
    pa_operation_unref(operation);
}

void ConnexionPulse::surEtat() {
    signale();
    const bool pret = this->pret();
    const bool perdu = contexte_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(contexte_));
    // Every failure is told, also before a first success: a watcher then knows the server cannot be reached.
    if (pret) delaiProchaineRelance_ = delaiRelance;
    if (pret != etaitPret_ || perdu) {
        etaitPret_ = pret;
        if (observateur_) observateur_(pret ? contexte_ : nullptr);
    }
    if (perdu && reconnexion_ && relance_ == nullptr) {
        relance_ = boucle_->api()->time_new(boucle_->api(), nullptr, &RelaisConnexionPulse::relance, this);
        timeval quand{};
        boucle_->api()->time_restart(
            relance_, pa_timeval_add(pa_gettimeofday(&quand), delaiProchaineRelance_));
        delaiProchaineRelance_ = std::min(2 * delaiProchaineRelance_, delaiRelanceMax);
    }
}

void ConnexionPulse::surRelance() {
    boucle_->api()->time_free(relance_);
    relance_ = nullptr;
    connecte();
}

} // namespace AuralinPlateforme
