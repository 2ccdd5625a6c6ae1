#include "airplay/Groupe/GroupeAvanceEntree.hpp"

#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace AuralinAirPlay {

namespace {

std::int64_t images(Auralin::Duree duree, double frequence) noexcept {
    return std::llround(std::chrono::duration<double>(duree).count() * frequence);
}

} // namespace

GroupeAvanceEntree::GroupeAvanceEntree(double frequence, std::int64_t tailleBloc,
                                       std::int64_t seuilRetard) noexcept
    : frequence_(frequence), tailleBloc_(tailleBloc), avanceMax_(images(avanceMax, frequence)),
      plafond_(seuilRetard * 4 / 5), runEntree_(images(EnvoiAudio::runEntree, frequence)), suivi_(frequence) {}

std::int64_t GroupeAvanceEntree::besoin() const noexcept {
    // Before any run came, nothing tells that the server hands them evenly.
    const bool inegaux = !premierRun_ || *premierRun_ < runEntree_;
    return std::max(plusLongRun_, inegaux ? runEntree_ * 3 / 2 : 0) + 2 * tailleBloc_;
}

void GroupeAvanceEntree::observe(std::int64_t run) noexcept {
    if (run <= 0) return;
    if (!premierRun_) premierRun_ = run;
    if (run > plusLongRun_ && run + 2 * tailleBloc_ <= avanceMax_) plusLongRun_ = run;
}

Auralin::Duree GroupeAvanceEntree::margeVoulue(std::int64_t nonLues) const noexcept {
    const auto marge = std::max(images(margeMin, frequence_), besoin() - nonLues);
    return std::chrono::duration_cast<Auralin::Duree>(
        std::chrono::duration<double>(static_cast<double>(marge) / frequence_));
}

Auralin::Duree GroupeAvanceEntree::marge(std::int64_t nonLues, std::int64_t chargees) {
    const auto duree = margeVoulue(nonLues);
    regle(Auralin::HorlogeContinue::now() + duree, chargees);
    return duree;
}

std::optional<Auralin::Instant> GroupeAvanceEntree::reprise(std::int64_t nonLues) {
    if (!reprise_ && nonLues > 0) reprise_ = Auralin::HorlogeContinue::now() + margeVoulue(nonLues);
    return reprise_;
}

void GroupeAvanceEntree::reprend(Auralin::Instant envoi, std::int64_t chargees) { regle(envoi, chargees); }

void GroupeAvanceEntree::regle(Auralin::Instant origine, std::int64_t chargees) {
    reglage_ = Auralin::HorlogeContinue::now();
    origine_ = origine;
    chargeesAuReglage_ = chargees;
    repriseAttendue_ = false;
    reprise_.reset();
    suivi_.interromps();
    oublieMesures();
}

void GroupeAvanceEntree::oublieMesures() noexcept {
    nombre_ = 0;
    debutFenetre_.reset();
    moinsAvantRun_.reset();
}

void GroupeAvanceEntree::rupture() noexcept { oublieMesures(); }

void GroupeAvanceEntree::silence() noexcept {
    repriseAttendue_ = true;
    oublieMesures();
}

void GroupeAvanceEntree::releve(std::int64_t chargees, std::int64_t nonLues, std::int64_t ecrites) {
    const auto present = Auralin::HorlogeContinue::now();
    regard_ = present;
    if (ecrites != ecritesArrivee_) {
        ecritesArrivee_ = ecrites;
        arrivee_ = present;
    }
    // Silence waiting for the input's start again, like a setting's first moments, tells nothing of its pace.
    if (repriseAttendue_ || present - reglage_ < debutEcoute) return;
    // The input written beyond the timeline's position now: what was loaded since the setting and what waits,
    // less what the timeline has gone through since its origin.
    const auto parcourues = images(present - origine_, frequence_);
    const auto avance = chargees - chargeesAuReglage_ + nonLues - parcourues;
    // The frames written into the ring less the timeline's course: the input's arrival, which no silence,
    // backlog cut or pace following moves.
    const auto arrivee = ecrites - parcourues;
    if (!debutFenetre_) {
        debutFenetre_ = present;
        courante_ = {.moins = avance, .plus = avance, .arriveeBasse = arrivee, .arriveeHaute = arrivee};
    }
    if (ecrites != ecritesVues_) {
        // A run came since the last look: the least lead before it tells whether blocks waited for it. A
        // block read through the interpolation needs 45 frames more than one block, but these counts only
        // start a following: during one they are not read, and they are forgotten at its end, when the lead
        // stands near two blocks.
        if (moinsAvantRun_) {
            ++courante_.runs;
            if (*moinsAvantRun_ < tailleBloc_) ++courante_.runsAttendus;
        }
        moinsAvantRun_ = avance;
        ecritesVues_ = ecrites;
    } else if (moinsAvantRun_) {
        moinsAvantRun_ = std::min(*moinsAvantRun_, avance);
    }
    courante_.moins = std::min(courante_.moins, avance);
    courante_.plus = std::max(courante_.plus, avance);
    courante_.arriveeBasse = std::min(courante_.arriveeBasse, arrivee);
    courante_.arriveeHaute = std::max(courante_.arriveeHaute, arrivee);
    if (present - *debutFenetre_ < fenetre) return;
    fenetres_[nombre_ % fenetresGardees] = courante_;
    ++nombre_;
    debutFenetre_.reset();
    decide();
}

bool GroupeAvanceEntree::entreeVient() const noexcept {
    return arrivee_ && regard_ - *arrivee_ < EnvoiAudio::arretEntree;
}

Auralin::Instant GroupeAvanceEntree::runAttendue() const noexcept {
    const auto duree = std::chrono::duration_cast<Auralin::Duree>(
        std::chrono::duration<double>(static_cast<double>(plusLongRun_) / frequence_));
    return arrivee_.value_or(regard_) + duree;
}

void GroupeAvanceEntree::decide() {
    const auto cible = 2 * tailleBloc_;
    const auto enSecondes = [this](std::int64_t n) { return static_cast<double>(n) / frequence_; };
    if (suivi_.enCours()) {
        const auto& derniere = fenetres_[(nombre_ - 1) % fenetresGardees];
        suivi_.mesure(enSecondes(derniere.moins - cible), enSecondes(derniere.arriveeBasse),
                      enSecondes(derniere.arriveeHaute));
        return;
    }
    const auto ms = [&](std::int64_t n) { return Auralin::texteFixe(enSecondes(n) * 1000, 0, 1); };
    // The spans of the last `n` seconds, when each of them passes `garde`: their least lead and the least of
    // their greatest.
    const auto dernieres = [this](std::size_t n, auto&& garde) {
        if (nombre_ < n) return std::optional<Etendue>();
        Etendue etendue{fenetres_[(nombre_ - 1) % fenetresGardees]};
        for (std::size_t i = 1; i <= n; ++i) {
            const auto& f = fenetres_[(nombre_ - i) % fenetresGardees];
            if (!garde(f)) return std::optional<Etendue>();
            etendue.moins = std::min(etendue.moins, f.moins);
            etendue.plus = std::min(etendue.plus, f.plus);
        }
        return std::optional(etendue);
    };
    // Two seconds in a row in which the blocks waited for most runs: one late run, or a stall, is not the
    // input's pace.
    const auto attendues =
        dernieres(2, [](const Etendue& f) { return f.runs > 0 && 2 * f.runsAttendus >= f.runs; });
    if (attendues) {
        suivi_.commence(enSecondes(attendues->moins - cible),
                        "du retard sur la ligne de temps (avance de " + ms(attendues->moins) +
                            " ms au plus bas en 2 s, " + ms(cible) + " ms voulues)");
        return;
    }
    // Five seconds in a row in which the input came near the backlog cut.
    const auto longues = dernieres(fenetresGardees, [this](const Etendue& f) { return f.plus > plafond_; });
    if (longues && longues->moins > cible)
        suivi_.commence(enSecondes(longues->moins - cible),
                        "de l'avance sur la ligne de temps (avance de " + ms(longues->plus) +
                            " ms au plus haut en 5 s, " + ms(plafond_) + " ms au plus)");
}

void GroupeAvanceEntree::charge(std::int64_t images, std::int64_t consommees, bool aligne) {
    // What was measured during the following tells nothing of a pace to follow anew.
    if (suivi_.avance(images, consommees, aligne)) oublieMesures();
}

} // namespace AuralinAirPlay
