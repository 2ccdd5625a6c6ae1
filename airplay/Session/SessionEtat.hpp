#pragma once
// The state an AirPlay 2 session publishes to its observers.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace AuralinAirPlay {

class SessionEtat {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { fermee, ouverture, lecture, pause, fermeture, erreur };

    // Closed, or never opened.
    static SessionEtat fermee() { return SessionEtat(Cas::fermee); }
    // Opening, at the step named.
    static SessionEtat ouverture(std::string etape) { return SessionEtat(Cas::ouverture, std::move(etape)); }
    static SessionEtat lecture() { return SessionEtat(Cas::lecture); }
    static SessionEtat pause() { return SessionEtat(Cas::pause); }
    static SessionEtat fermeture() { return SessionEtat(Cas::fermeture); }
    // The opening failed, the session was lost, or it was closed after that.
    static SessionEtat erreur(ErreurAirPlay erreur) { return SessionEtat(std::move(erreur)); }

    Cas cas() const noexcept { return cas_; }
    // The step's name for ouverture, empty otherwise.
    const std::string& etape() const noexcept { return etape_; }
    // Present for erreur only.
    const std::optional<ErreurAirPlay>& erreur() const noexcept { return erreur_; }

    friend bool operator==(const SessionEtat&, const SessionEtat&) = default;
    std::size_t hache() const noexcept;

private:
    explicit SessionEtat(Cas cas, std::string etape = {}) : cas_(cas), etape_(std::move(etape)) {}
    explicit SessionEtat(ErreurAirPlay erreur) : cas_(Cas::erreur), erreur_(std::move(erreur)) {}

    Cas cas_;
    std::string etape_;
    std::optional<ErreurAirPlay> erreur_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::SessionEtat> {
    std::size_t operator()(const AuralinAirPlay::SessionEtat& e) const noexcept { return e.hache(); }
};
