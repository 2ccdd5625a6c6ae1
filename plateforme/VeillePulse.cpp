/*
 * Turns server events into spaced readings of the whole sound state. An event, or a connection
 * that becomes ready, plans one reading on the worker; it runs at once or waits on a timer, then
 * smooths out stream moves and publishes. `garde_` is taken before the connection's lock and
 * before `publication_`, never after them.
 */
#include "plateforme/VeillePulse.hpp"

#include "plateforme/TravailleurPulse.hpp"

#include <algorithm>

#include <asio/post.hpp>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace AuralinPlateforme {

struct RelaisVeillePulse {
    static void evenement(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* utilisateur) {
        static_cast<VeillePulse*>(utilisateur)->prevoisLecture();
    }
};

std::shared_ptr<VeillePulse> VeillePulse::nouvelle() { return std::shared_ptr<VeillePulse>(new VeillePulse()); }

VeillePulse::~VeillePulse() { arrete(); }

// A second call while started is ignored. `publication_` is released before `garde_` is taken,
// because `relis` takes them in the opposite order.
void VeillePulse::demarre(Recepteur recepteur) {
    {
        std::lock_guard verrou(publication_);
        if (recepteur_) return;
        recepteur_ = std::move(recepteur);
    }
    std::lock_guard garde(garde_);
    connexion_ = std::make_unique<ConnexionPulse>("Auralin (processus)", true,
                                                  [this](pa_context* pret) { surConnexion(pret); });
}

// Clearing the receiver first means that nothing more is published while the connection is taken
// down.
void VeillePulse::arrete() {
    {
        std::lock_guard verrou(publication_);
        recepteur_ = {};
    }
    std::lock_guard garde(garde_);
    connexion_.reset();
    suivis_.clear();
}

// A null context means that the connection is gone, which is told as no state. Once ready, it
// subscribes before planning the first reading, so that a change in between is not missed.
void VeillePulse::surConnexion(pa_context* contexte) {
    if (contexte == nullptr) {
        publie(std::nullopt);
        return;
    }
    pa_context_set_subscribe_callback(contexte, &RelaisVeillePulse::evenement, this);
    ecoute(contexte, true);
    prevoisLecture();
}

void VeillePulse::ecoute(pa_context* contexte, bool oui) {
    const auto masque = oui ? static_cast<pa_subscription_mask_t>(
                                  PA_SUBSCRIPTION_MASK_CLIENT | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                  PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER)
                            : PA_SUBSCRIPTION_MASK_NULL;
    if (auto* operation = pa_context_subscribe(contexte, masque, nullptr, nullptr)) pa_operation_unref(operation);
    sourde_ = !oui;
}

void VeillePulse::prevoisLecture() {
    // Only the first event of a burst posts; the flag stays set until `relis` begins, even while
    // the spacing timer runs.
    if (lecturePrevue_.exchange(true)) return;
    asio::post(travailleurPulse(), [faible = weak_from_this()] {
        if (const auto veille = faible.lock()) veille->relisEnSonTemps();
    });
}

void VeillePulse::relisEnSonTemps() {
    if (Auralin::HorlogeContinue::now() >= lecturePermise_) {
        relis();
        return;
    }
    {
        // Until then, what else the server says changes nothing: that reading will see it.
        std::lock_guard garde(garde_);
        // `arrete` may have taken the connection away since this reading was planned.
        if (connexion_) {
            ConnexionPulse::Verrou verrou(*connexion_);
            if (connexion_->pret()) ecoute(connexion_->contexte(), false);
        }
    }
    espacement_.expires_at(lecturePermise_);
    espacement_.async_wait([faible = weak_from_this()](const std::error_code& erreur) {
        if (erreur) return;
        if (const auto veille = faible.lock()) veille->relis();
    });
}

void VeillePulse::relis() {
    // Cleared before the requests, so that an event arriving during the reading plans another one.
    lecturePrevue_ = false;
    const auto debut = Auralin::HorlogeContinue::now();
    std::lock_guard garde(garde_);
    std::optional<EtatSon> etat;
    {
        std::lock_guard verrou(publication_);
        if (!recepteur_ || !connexion_) return;
    }
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        if (!connexion_->pret()) return;
        // Listening again before reading: a change after the reading's answers is then an event.
        if (sourde_) ecoute(connexion_->contexte(), true);
        etat = RequetesPulse::etat(*connexion_);
    }
    if (etat) {
        // Counted from the start of the reading: 200 streams and 10 clients give 250 + 210 × 5 =
        // 1300 ms. A failed reading leaves the previous limit in place.
        lecturePermise_ = debut + espacementMinimal +
                          espacementParObjet * static_cast<int>(etat->flux.size() + etat->clients.size());
        retiensPendantDeplacements(*etat);
    }
    publie(std::move(etat));
}

// The receiver runs with `publication_` held, so `arrete` waits for a call in progress and the
// receiver must not call `arrete` or `demarre` itself.
void VeillePulse::publie(std::optional<EtatSon> etat) {
    std::lock_guard verrou(publication_);
    if (recepteur_) recepteur_(std::move(etat));
}

// Compares each stream with what was last told. A stream playing on sink 3 that shows no sink
// stays on 3; if it shows up corked on sink 5 100 ms later, it is told as playing there, and a new
// reading is planned 500 ms after that last change of sink.
void VeillePulse::retiensPendantDeplacements(EtatSon& etat) {
    const auto maintenant = Auralin::HorlogeContinue::now();
    std::map<std::uint32_t, Suivi> suivis;
    std::optional<Auralin::HorlogeContinue::time_point> relecture;
    for (auto& flux : etat.flux) {
        const auto avant = suivis_.find(flux.index);
        if (avant == suivis_.end()) {
            suivis.emplace(flux.index, Suivi{flux, {}});
            continue;
        }
        auto deplace = avant->second.deplace;
        if (flux.puits == PA_INVALID_INDEX || flux.puits != avant->second.flux.puits) deplace = maintenant;
        if (flux.puits == PA_INVALID_INDEX) flux.puits = avant->second.flux.puits;
        if (flux.enPause && !avant->second.flux.enPause && maintenant - deplace < fenetreDeplacement) {
            flux.enPause = false;
            // With several pauses held back, the earliest deadline wins; that reading sets the
            // timer again for the others.
            relecture = std::min(relecture.value_or(deplace + fenetreDeplacement), deplace + fenetreDeplacement);
        }
        // The stream is kept as told, not as read: a pause held back still counts as new at the
        // next reading, and is told if it lasts.
        suivis.emplace(flux.index, Suivi{flux, deplace});
    }
    // Built afresh from this reading, the map forgets the streams that have gone.
    suivis_ = std::move(suivis);
    if (!relecture) return;
    // A pause that follows a move closely is told once the move is surely over.
    minuterie_.expires_at(*relecture);
    minuterie_.async_wait([faible = weak_from_this()](const std::error_code& erreur) {
        if (erreur) return;
        if (const auto veille = faible.lock()) veille->prevoisLecture();
    });
}

} // namespace AuralinPlateforme
