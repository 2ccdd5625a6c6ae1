#include "plateforme/LecturesFlux.hpp"

#include <pulse/def.h>

#include <algorithm>
#include <array>
#include <utility>

namespace AuralinPlateforme {

namespace {

using namespace std::chrono_literals;

// The readings of a watch, after its start: PipeWire's links came 2–7 ms after a stream's last event, and a
// stream sent back was linked back 5 ms after it showed on the computer's output; later ones are rarer.
constexpr std::array<Auralin::Duree, 9> pasDuGuet{10ms, 20ms, 40ms, 80ms, 160ms, 320ms, 640ms, 1280ms, 2000ms};
// From this many streams due at once, one listing reads them.
constexpr std::size_t fluxParListe = 8;

// The instant of a watch's reading: past its first, on a grid of half its delay, which the readings of every
// stream watched then share.
Auralin::Instant instantDuPas(Auralin::Instant debut, std::size_t pas) {
    const auto instant = debut + pasDuGuet[pas];
    if (pas == 0) return instant;
    const auto grille = pasDuGuet[pas] / 2;
    const auto depuisOrigine = instant.time_since_epoch();
    return Auralin::Instant((depuisOrigine + grille - Auralin::Duree(1)) / grille * grille);
}

} // namespace

LecturesFlux::Lectures LecturesFlux::demande(std::uint32_t flux, Auralin::Instant maintenant, bool pressant) {
    Lectures lectures;
    if (!pressant) {
        listeVoulue_ = true;
        if (const auto due = echeanceListe(); due && *due <= maintenant) {
            listeEnCours_ = true;
            listeVoulue_ = false;
            derniereListe_ = maintenant;
            lectures.liste = true;
        }
        return lectures;
    }
    auto& suivi = suivis_[flux];
    if (suivi.enCours) {
        suivi.enAttente = true;
    } else {
        envoye(suivi, maintenant);
        lectures.flux.push_back(flux);
    }
    classe(flux, suivi, maintenant);
    return lectures;
}

void LecturesFlux::lu(std::uint32_t flux, Auralin::Instant maintenant, Etat etat) {
    auto& suivi = suivis_[flux];
    suivi.enCours = false;
    suivi.liste = Liste::sans;
    if (guets_ && etat.puits == PA_INVALID_INDEX && suivi.vu != etat) {
        // A watch of the whole while goes on as it was.
        if (!suivi.entier) {
            suivi.guet = maintenant;
            suivi.pas = 0;
        }
    } else if (etat.puits != PA_INVALID_INDEX && !suivi.entier) {
        suivi.guet.reset();
    }
    suivi.vu = etat;
    classe(flux, suivi, maintenant);
}

void LecturesFlux::listeLue() {
    listeEnCours_ = false;
    // A stream it was to read and did not is no longer being read. If it was asked before the stream fell
    // due, the stream was made since: read again at once (due since the listing was asked). If after, it
    // failed or the stream is going: the watch goes on, and a failing listing is not asked again at once.
    for (const auto flux : std::exchange(attendentLaListe_, {})) {
        const auto trouve = suivis_.find(flux);
        if (trouve == suivis_.end() || trouve->second.liste == Liste::sans) continue;
        auto& suivi = trouve->second;
        suivi.enCours = false;
        if (suivi.liste == Liste::avant) suivi.enAttente = true;
        suivi.liste = Liste::sans;
        classe(flux, suivi, *derniereListe_);
    }
}

void LecturesFlux::guetteEntier(std::uint32_t flux, Auralin::Instant maintenant) {
    if (!guets_) return;
    auto& suivi = suivis_[flux];
    suivi.guet = maintenant;
    suivi.pas = 0;
    suivi.entier = true;
    classe(flux, suivi, maintenant);
}

void LecturesFlux::oublie(std::uint32_t flux) {
    const auto trouve = suivis_.find(flux);
    if (trouve == suivis_.end()) return;
    if (trouve->second.echeance) echeances_.erase({*trouve->second.echeance, flux});
    suivis_.erase(trouve);
}

void LecturesFlux::vide() {
    suivis_.clear();
    echeances_.clear();
    attendentLaListe_.clear();
    listeEnCours_ = false;
    derniereListe_.reset();
    listeVoulue_ = false;
}

std::optional<Auralin::Instant> LecturesFlux::prochaine() const {
    std::optional<Auralin::Instant> prochaine;
    if (!echeances_.empty()) prochaine = echeances_.begin()->first;
    if (const auto liste = echeanceListe(); liste && listeVoulue_)
        prochaine = prochaine ? std::min(*prochaine, *liste) : *liste;
    return prochaine;
}

LecturesFlux::Lectures LecturesFlux::dues(Auralin::Instant maintenant) {
    Lectures lectures;
    while (!echeances_.empty() && echeances_.begin()->first <= maintenant) {
        const auto flux = echeances_.begin()->second;
        auto& suivi = suivis_.at(flux);
        envoye(suivi, maintenant);
        classe(flux, suivi, maintenant);
        lectures.flux.push_back(flux);
    }
    const auto liste = echeanceListe();
    const bool listeDue = listeVoulue_ && liste && *liste <= maintenant;
    // Many streams at once (a program that opened hundreds, each watched): one listing answers them all, the
    // one on its way if there is one.
    const bool nombreux = lectures.flux.size() >= fluxParListe;
    if (nombreux || listeDue) {
        const auto quand = nombreux && listeEnCours_ ? Liste::avant : Liste::apres;
        for (const auto flux : lectures.flux)
            suivis_.at(flux).liste = quand;
        attendentLaListe_.insert(attendentLaListe_.end(), lectures.flux.begin(), lectures.flux.end());
        lectures.flux.clear();
    }
    if ((nombreux && !listeEnCours_) || listeDue) {
        listeEnCours_ = true;
        listeVoulue_ = false;
        derniereListe_ = maintenant;
        lectures.liste = true;
    }
    return lectures;
}

std::optional<Auralin::Instant> LecturesFlux::echeanceListe() const {
    // The listing awaited serves the changes that come meanwhile.
    if (listeEnCours_) return std::nullopt;
    return derniereListe_ ? *derniereListe_ + espacementListes : Auralin::Instant{};
}

std::optional<Auralin::Instant> LecturesFlux::echeanceDe(const Suivi& suivi, Auralin::Instant maintenant) {
    // The answer awaited serves whatever falls due meanwhile.
    if (suivi.enCours) return std::nullopt;
    if (suivi.enAttente) return maintenant;
    if (suivi.guet) return instantDuPas(*suivi.guet, suivi.pas);
    return std::nullopt;
}

void LecturesFlux::envoye(Suivi& suivi, Auralin::Instant maintenant) {
    suivi.enCours = true;
    suivi.enAttente = false;
    // This reading serves the watch's readings due by now; after its last one the watch is over.
    if (!suivi.guet) return;
    while (suivi.pas < pasDuGuet.size() && instantDuPas(*suivi.guet, suivi.pas) <= maintenant)
        ++suivi.pas;
    if (suivi.pas == pasDuGuet.size()) {
        suivi.guet.reset();
        suivi.entier = false;
    }
}

void LecturesFlux::classe(std::uint32_t flux, Suivi& suivi, Auralin::Instant maintenant) {
    const auto echeance = echeanceDe(suivi, maintenant);
    if (echeance == suivi.echeance) return;
    if (suivi.echeance) echeances_.erase({*suivi.echeance, flux});
    if (echeance) echeances_.insert({*echeance, flux});
    suivi.echeance = echeance;
}

} // namespace AuralinPlateforme
