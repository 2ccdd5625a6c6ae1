#pragma once
// The record of one named exchange of an AirPlay 2 session.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace AuralinAirPlay {

struct SessionEtape {
    // Such as "GET /info", "FLUSH initial" or "TEARDOWN".
    std::string nom;
    // The status of the speaker's reply; none when no reply came or the step made no exchange.
    std::optional<int> statut;
    // From the step's start to its record.
    Auralin::Duree duree{};
    // What the step ended with; none on success and when a refusal was accepted.
    std::optional<ErreurAirPlay> erreur;

    // No error, and no status or a 2xx one.
    bool reussie() const noexcept { return !erreur && (!statut || (*statut >= 200 && *statut <= 299)); }

    friend bool operator==(const SessionEtape&, const SessionEtape&) = default;
    std::size_t hache() const noexcept;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::SessionEtape> {
    std::size_t operator()(const AuralinAirPlay::SessionEtape& e) const noexcept { return e.hache(); }
};
