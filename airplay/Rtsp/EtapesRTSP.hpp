#pragma once
// The record a session keeps of its steps with a speaker (each exchange, connection or wait): the step in
// progress, when it began, and each finished one, with the log line that reports a finished step.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

template <typename Etape> struct EtapesRTSP {
    std::vector<Etape> faites;
    std::string enCours;
    Auralin::Instant debut = Auralin::HorlogeContinue::now();

    void debute(std::string nom) {
        enCours = std::move(nom);
        debut = Auralin::HorlogeContinue::now();
    }
    Auralin::Duree ecoule() const { return Auralin::HorlogeContinue::now() - debut; }
};

// "<qui> : <nom> → 200 en 12 ms, <complement>"; "sans réponse (…)" for an error without status, "fait" for
// neither. An empty complement adds nothing.
std::string ligneEtape(std::string_view qui, std::string_view nom, std::optional<int> statut,
                       const std::optional<ErreurAirPlay>& erreur, Auralin::Duree duree,
                       const std::optional<std::string>& complement);

// Why an opening stops before its next step: the name of the step it ends on and what it throws.
struct ArretOuverture {
    std::string etape;
    ErreurAirPlay erreur;
};

// A loss reported during the opening first, then an abandon asked for; none when the opening goes on.
std::optional<ArretOuverture> arretOuverture(const std::optional<ErreurAirPlay>& perte, bool abandonDemande);

} // namespace AuralinAirPlay
