#pragma once
// One connection to the sound server through libpulse: a main loop on a thread of its own (`BouclePulse`, "the
// loop thread") and a context on it. PulseAudio 16 and PipeWire's pulse server both answer it.
//
// Every libpulse call on the context is made with the loop locked (`Verrou`), from a thread of our own, never
// from the loop thread itself (its callbacks already hold the lock) and never from the application's main
// executor. The blocking helpers (`attendsPret`, `attends`) wait on the loop's condition: every callback that
// completes an operation signals it, and a lost server cancels the operations, so no wait outlives the
// connection. The object is destroyed off the loop thread (stopping the loop joins it).
//
// With `reconnexion`, a lost or refused connection is tried again on the loop thread a second later, then at
// intervals that double up to 8 s while the server stays away, and the observer hears of each state change;
// without it the connection stays lost.

#include "plateforme/BouclePulse.hpp"

#include <pulse/context.h>
#include <pulse/sample.h>

#include <functional>
#include <memory>
#include <string>

namespace AuralinPlateforme {

class ConnexionPulse {
public:
    // Called on the loop thread, lock held: with the context once it is ready, with null each time it is lost
    // or cannot be made.
    using Observateur = std::function<void(pa_context* pret)>;

    // Starts the loop and asks for the connection (the server named by PULSE_SERVER, or the user's own).
    ConnexionPulse(const std::string& nomClient, bool reconnexion, Observateur observateur = {});
    ~ConnexionPulse();
    ConnexionPulse(const ConnexionPulse&) = delete;
    ConnexionPulse& operator=(const ConnexionPulse&) = delete;

    class Verrou {
    public:
        explicit Verrou(const ConnexionPulse& connexion) : boucle_(*connexion.boucle_) { boucle_.lock(); }
        ~Verrou() { boucle_.unlock(); }
        Verrou(const Verrou&) = delete;
        Verrou& operator=(const Verrou&) = delete;

    private:
        BouclePulse& boucle_;
    };

    // Lock held.
    pa_context* contexte() const { return contexte_; }
    BouclePulse& boucle() const { return *boucle_; }
    bool pret() const;
    // libpulse's error number of the last failure on the context (PA_ERR_CONNECTIONREFUSED when there is no
    // context).
    int erreur() const;

    // Lock held, off the loop thread: waits until the context is ready (0) or has failed (its error number).
    int attendsPret();
    // Lock held, off the loop thread: waits until the operation is done (or cancelled with the connection)
    // and releases it. A null operation (the call was refused at once) returns at once.
    void attends(pa_operation* operation);
    // Lock held, off the loop thread: waits until a callback signals.
    void attendsSignal() { boucle_->attends(); }
    // From a completion callback: wakes the waiters.
    void signale() const { boucle_->signale(); }

private:
    friend struct RelaisConnexionPulse;
    void connecte();
    void surEtat();
    void surRelance();

    std::string nomClient_;
    bool reconnexion_;
    Observateur observateur_;
    std::unique_ptr<BouclePulse> boucle_;
    pa_context* contexte_ = nullptr;
    pa_time_event* relance_ = nullptr;
    // Back to a second once the connection is ready.
    pa_usec_t delaiProchaineRelance_;
    bool etaitPret_ = false;
};

} // namespace AuralinPlateforme
