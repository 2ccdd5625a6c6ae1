// Lighting a speaker, watching its outputs and turning it off.

#include "airplay/Groupe/GroupeMoteur.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/NomJournal.hpp"

#include "fondation/Acteur.hpp"

#include <algorithm>

namespace AuralinAirPlay {

namespace {

// Carries a speaker from absent to lit and back, through the phases `connexion`, `allumee` and
// `fermeture` of its entry in `membres_`. A lighting inserts the entry, awaits the search, opens
// and aligns the outputs, then either puts them in service or closes them and throws. A turn-off
// flags a lighting in progress and waits for it to clean up, but closes a lit speaker itself.
// Calls that find the speaker busy wait in the member's `attentes`, woken only after the new state
// is published. As members can vanish during an await, the code looks them up again or works on
// copied output lists.
std::int64_t compte(const std::unordered_map<IdentifiantEnceinte, std::int64_t>& comptes,
                    const IdentifiantEnceinte& id) {
    const auto trouve = comptes.find(id);
    return trouve == comptes.end() ? 0 : trouve->second;
}

} // namespace

asio::awaitable<std::optional<Enceinte>> GroupeMoteur::allume(IdentifiantEnceinte id, Prepare prepare) {
    return Auralin::entre(strand_, allumeSurSerie(std::move(id), std::move(prepare)));
}

asio::awaitable<void> GroupeMoteur::eteins(IdentifiantEnceinte id) {
    return Auralin::entre(strand_, eteinsSurSerie(std::move(id)));
}

asio::awaitable<std::optional<Enceinte>> GroupeMoteur::allumeSurSerie(IdentifiantEnceinte id, Prepare prepare) {
    // Compared again after each wait: if the count was 2 on entry and a turn-off made it 3 during
    // the wait, that later request wins and this call throws annulee.
    const auto eteintsALEntree = compte(eteintsRecus_, id);
    std::string nom = "?";
    for (bool premiere = true;; premiere = false) {
        if (!premiere && compte(eteintsRecus_, id) != eteintsALEntree) {
            Journal::info("groupe", "« " + nom + " » éteinte pendant la fermeture : pas rallumée");
            throw ErreurAirPlay::annulee();
        }
        auto* present = membre(id);
        if (present == nullptr) break;
        // Kept outside the loop because the member may be gone by the pass that logs the name.
        if (!present->sorties.empty()) nom = Journal::nomBorne(present->sorties.front()->nom());
        switch (present->phase) {
        case Phase::connexion:
            // This lighting is already condemned by an earlier turn-off, so its outcome is not
            // shared: wait for it to end, then look again.
            if (present->annule) {
                co_await attendsFinDePhase(present->attentes);
                continue;
            }
            // Another call is lighting it: its outcome is this call's.
            co_await attendsFinDePhase(present->attentes);
            // A member still there means the other lighting succeeded; otherwise a published error
            // means it failed, and no error that it was turned off.
            if (membre(id) != nullptr) co_return std::nullopt;
            if (auto erreur = erreurPubliee(id)) throw *erreur;
            throw ErreurAirPlay::annulee();
        case Phase::allumee:
            if (!erreurPubliee(id)) co_return std::nullopt;
            Journal::info("groupe", "« " + nom + " » tombée en lecture : fermée, puis rallumée");
            // Calls `ferme` and not `eteinsSurSerie`, which would raise the turn-off count and
            // make the next pass give up.
            co_await ferme(id);
            continue;
        case Phase::fermeture:
            co_await attendsFinDePhase(present->attentes);
            continue;
        }
    }
    co_return co_await allumeNouveau(std::move(id), std::move(prepare));
}

asio::awaitable<std::optional<Enceinte>> GroupeMoteur::allumeNouveau(IdentifiantEnceinte id, Prepare prepare) {
    // Nothing is awaited between finding no member and this insertion, so two calls cannot both
    // light the same speaker.
    membres_[id] = Membre{};
    publie(id, EtatEnceinte::connexion());
    auto recherche = Auralin::lance(executeur_, [prepare = std::move(prepare)] { return prepare(); });
    // The member keeps the task too, so that a turn-off can cancel the search.
    membres_[id].recherche = recherche;

    std::optional<Preparation> preparation;
    std::optional<double> volume;
    // The failure is carried out of the `catch` because C++ forbids `co_await` inside a handler.
    std::optional<ErreurAirPlay> echec;
    try {
        auto trouvee = co_await recherche.resultat();
        preparation = std::move(trouvee);
        // Stored before the first opening, so that a turn-off can close the outputs while they are
        // being opened.
        if (auto* present = membre(id)) present->sorties = preparation->sorties;
        volume = co_await ouvreEtAligne(id, preparation->sorties);
    } catch (const ErreurAirPlay& erreur) {
        echec = erreur;
    }
    if (echec) {
        auto aFermer = preparation ? preparation->sorties : Sorties{};
        // Always ends by throwing, so the lines below run only after a success, with `preparation`
        // set.
        co_await abandonne(id, std::move(aFermer), *echec);
    }

    // No await from the last check to here: a member turned off meanwhile is never published lit.
    metEnService(id, preparation->sorties, volume);
    co_return std::move(preparation->enceinte);
}

// Opens the outputs one after the other, then brings them in line with the volume and the pause asked during
// the awaits. Gives the volume to publish.
asio::awaitable<std::optional<double>> GroupeMoteur::ouvreEtAligne(const IdentifiantEnceinte& id,
                                                                   const Sorties& sorties) {
    const auto depart = volumeDemande(id);
    const GroupeContexteSortie contexte{horloge_, serveurTemps_, depart};
    for (const auto& sortie : sorties) {
        verifieAllumage(id);
        co_await sortie->ouvre(contexte);
    }
    verifieAllumage(id);

    auto aPublier = depart;
    // With no level asked, publish what the first output that drives the volume reports; if there
    // is none, `metEnService` publishes 0.
    if (!depart) {
        const auto pilote = std::ranges::find_if(sorties, [](const auto& s) { return s->piloteVolume(); });
        if (pilote != sorties.end()) aPublier = (co_await (*pilote)->bilan()).volume;
    }

    // The outputs were opened with this level, so only a change needs sending. Opened at 0.3 with
    // 0.5 asked meanwhile: one pass sends 0.5, the next finds nothing to do and leaves the loop,
    // unless the pause changed.
    auto volumeApplique = depart;
    bool pauseAppliquee = false;
    for (;;) {
        verifieAllumage(id);
        if (const auto voulu = volumeDemande(id); voulu && voulu != volumeApplique) {
            bool toutApplique = true;
            for (const auto& sortie : sorties) {
                if (!sortie->piloteVolume()) continue;
                try {
                    co_await sortie->regleVolume(*voulu);
                } catch (const ErreurAirPlay& erreur) {
                    toutApplique = false;
                    Journal::info("groupe", "« " + Journal::nomBorne(sortie->nom()) + " » : volume demandé pendant l'allumage non appliqué (" +
                                                erreur.description() + ")");
                }
            }
            // Noted even after a failure, or the loop would retry the same level forever; the
            // published level then stays the previous one.
            volumeApplique = voulu;
            if (toutApplique) aPublier = voulu;
        } else if (enPause_ != pauseAppliquee) {
            // Copied because `enPause_` may flip during the awaits; the next pass then sees the
            // difference and corrects it.
            const bool cible = enPause_;
            for (const auto& sortie : sorties) {
                auto alignement = cible ? sortie->vide() : sortie->reprend();
                co_await std::move(alignement);
            }
            pauseAppliquee = cible;
        } else {
            break;
        }
    }

    // This speaker is not yet in `distribution_`, from which a start takes its encodings, so a
    // pump that already exists must be told here.
    if (pompe_)
        for (const auto& sortie : sorties)
            pompe_->ajouteProducteur(sortie->encodage());
    co_return aPublier;
}

void GroupeMoteur::verifieAllumage(const IdentifiantEnceinte& id) const {
    const auto trouve = membres_.find(id);
    if (trouve == membres_.end() || trouve->second.annule) throw ErreurAirPlay::annulee();
}

// Not a coroutine, so the phase, the distribution and the published state change together as seen
// from the strand.
void GroupeMoteur::metEnService(const IdentifiantEnceinte& id, const Sorties& sorties, std::optional<double> volume) {
    auto& present = membres_.at(id);
    present.phase = Phase::allumee;
    distribution_.insert(distribution_.end(), sorties.begin(), sorties.end());
    for (const auto& sortie : sorties)
        present.veilleurs.push_back(Auralin::lance(executeur_, veille(weak_from_this(), id, sortie)));
    publie(id, EtatEnceinte::allumee(volume.value_or(0)));
    reveille(std::exchange(present.attentes, {}));
}

// Closes every output, the last first, keeps their reports, and ends the lighting: abandoned (annulee, no
// entry) when the member was turned off meanwhile, failed (the error published and thrown) otherwise.
asio::awaitable<void> GroupeMoteur::abandonne(IdentifiantEnceinte id, Sorties sorties, ErreurAirPlay erreur) {
    for (auto sortie = sorties.rbegin(); sortie != sorties.rend(); ++sortie) {
        co_await (*sortie)->ferme();
        bilansFermes_.push_back(co_await (*sortie)->bilan());
    }
    // Read after the closings, since a turn-off may have arrived during them.
    const auto trouve = membres_.find(id);
    const bool abandonnee = trouve == membres_.end() || trouve->second.annule;
    GroupeAttentes attentes;
    if (trouve != membres_.end()) {
        attentes = std::move(trouve->second.attentes);
        membres_.erase(trouve);
    }
    // Published before the wake-up: a waiting lighting reads this entry to learn its own outcome.
    publie(id, abandonnee ? std::nullopt : std::optional(EtatEnceinte::erreur(erreur)));
    reveille(attentes);
    throw abandonnee ? ErreurAirPlay::annulee() : erreur;
}

// Holds the engine weakly, so that watching an output does not keep it alive; the first error is
// reported on the strand and ends the watch.
asio::awaitable<void> GroupeMoteur::veille(std::weak_ptr<GroupeMoteur> moteur, IdentifiantEnceinte id,
                                           std::shared_ptr<GroupeSortie> sortie) {
    auto etats = sortie->etats();
    while (auto etat = co_await etats.prochain()) {
        if (etat->cas() != GroupeEtatSortie::Cas::erreur) continue;
        auto present = moteur.lock();
        if (!present) co_return;
        auto signale = [](GroupeMoteur& m, IdentifiantEnceinte i, ErreurAirPlay e) -> asio::awaitable<void> {
            m.sortieTombee(i, e);
            co_return;
        }(*present, id, *etat->erreur());
        co_await Auralin::entre(present->strand_, std::move(signale));
        co_return;
    }
}

void GroupeMoteur::sortieTombee(const IdentifiantEnceinte& id, const ErreurAirPlay& erreur) {
    const auto* present = membre(id);
    // Only the state changes here: the outputs stay in place until a turn-off or a new lighting
    // closes them.
    if (present != nullptr && present->phase == Phase::allumee) publie(id, EtatEnceinte::erreur(erreur));
}

asio::awaitable<void> GroupeMoteur::eteinsSurSerie(IdentifiantEnceinte id) {
    ++eteintsRecus_[id];
    co_await ferme(std::move(id));
}

asio::awaitable<void> GroupeMoteur::ferme(IdentifiantEnceinte id) {
    auto* present = membre(id);
    if (present == nullptr) {
        // A failed lighting leaves its error published without a member; turning the speaker off
        // clears it.
        if (etats_.contains(id)) publie(id, std::nullopt);
        co_return;
    }
    switch (present->phase) {
    case Phase::connexion: {
        // The lighting sees the flag at its next check, closes and removes the member, and wakes this call.
        present->annule = true;
        present->recherche.annule();
        // A copy, because the lighting may remove the member during these awaits; `present` must
        // not be used after them.
        const auto sorties = present->sorties;
        for (auto sortie = sorties.rbegin(); sortie != sorties.rend(); ++sortie)
            co_await (*sortie)->ferme();
        if (auto* encore = membre(id)) co_await attendsFinDePhase(encore->attentes);
        co_return;
    }
    case Phase::fermeture:
        co_await attendsFinDePhase(present->attentes);
        co_return;
    case Phase::allumee:
        co_await fermeAllumee(std::move(id));
        co_return;
    }
}

asio::awaitable<void> GroupeMoteur::fermeAllumee(IdentifiantEnceinte id) {
    auto& present = membres_.at(id);
    const auto sorties = present.sorties;
    // Everything from here to the phase change runs without an await: no block goes to these
    // outputs afterwards, and a second turn-off finds `fermeture` and waits.
    std::erase_if(distribution_, [&](const auto& s) { return std::ranges::find(sorties, s) != sorties.end(); });
    for (const auto& sortie : sorties) {
        // Looks at the outputs that remain: if another speaker still uses the encoding, its
        // producer stays.
        const bool encoreProduite = std::ranges::any_of(
            distribution_, [&](const auto& restante) { return restante->encodage() == sortie->encodage(); });
        if (!encoreProduite && pompe_) pompe_->retireProducteur(sortie->encodage());
    }
    for (auto& veilleur : present.veilleurs)
        veilleur.annule();
    present.veilleurs.clear();
    present.phase = Phase::fermeture;

    std::vector<GroupeBilanSortie> bilans;
    for (auto sortie = sorties.rbegin(); sortie != sorties.rend(); ++sortie) {
        co_await (*sortie)->ferme();
        bilans.push_back(co_await (*sortie)->bilan());
    }
    // Added together with the member's removal, so that `bilans()` never finds an output both
    // among the closed reports and among the members.
    bilansFermes_.insert(bilansFermes_.end(), bilans.begin(), bilans.end());

    // Taken out before the erase, which would destroy the list and leave its callers waiting.
    auto attentes = std::move(membres_.at(id).attentes);
    membres_.erase(id);
    publie(id, std::nullopt);
    reveille(attentes);
}

} // namespace AuralinAirPlay
