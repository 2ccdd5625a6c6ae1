#pragma once
// One named exchange or stage of a session, as it recorded it.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Hachage.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <optional>
#include <string>

namespace AuralinAirPlay {

struct RaopEtape {
    std::string nom = {};
    // The status of the answer; none when the step had none.
    std::optional<int> statut = {};
    Auralin::Duree duree = {};
    std::optional<ErreurAirPlay> erreur = {};
    std::optional<std::string> complement = {};

    // No error, and no status or a 2xx one.
    bool reussie() const noexcept { return !erreur && (!statut || (*statut >= 200 && *statut <= 299)); }

    friend bool operator==(const RaopEtape&, const RaopEtape&) = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopEtape> {
    std::size_t operator()(const AuralinAirPlay::RaopEtape& e) const noexcept {
        return Auralin::Hacheur()
            .ajoute(e.nom)
            .ajoute(e.statut.value_or(-1))
            .ajoute(e.duree.count())
            .ajoute(e.erreur ? e.erreur->hache() : 0)
            .ajoute(e.complement.value_or(""))
            .valeur();
    }
};
