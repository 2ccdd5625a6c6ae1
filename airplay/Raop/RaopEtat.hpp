#pragma once
// The state a session publishes to its observers.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Hachage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

// gcc 12 takes the copy of an empty std::optional<RaopEtat> (a stream handing "no more states" to a reader)
// for a read of an uninitialised state.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
class RaopEtat {
public:
    enum class Cas : std::uint8_t { fermee, ouverture, lecture, pause, fermeture, erreur };

    // Not opened yet, or finished.
    static RaopEtat fermee() { return RaopEtat(Cas::fermee); }
    // Opening, at the named step.
    static RaopEtat ouverture(std::string etape) { return RaopEtat(Cas::ouverture, std::move(etape)); }
    static RaopEtat lecture() { return RaopEtat(Cas::lecture); }
    // Paused after a FLUSH.
    static RaopEtat pause() { return RaopEtat(Cas::pause); }
    static RaopEtat fermeture() { return RaopEtat(Cas::fermeture); }
    // Failed, with the error that ended it.
    static RaopEtat erreur(ErreurAirPlay erreur) { return RaopEtat(Cas::erreur, {}, std::move(erreur)); }

    Cas cas() const noexcept { return cas_; }
    // The step of `ouverture`; empty otherwise.
    const std::string& etape() const noexcept { return etape_; }
    // The error of `erreur`; none otherwise.
    const std::optional<ErreurAirPlay>& erreur() const noexcept { return erreur_; }

    friend bool operator==(const RaopEtat&, const RaopEtat&) = default;

private:
    explicit RaopEtat(Cas cas, std::string etape = {}, std::optional<ErreurAirPlay> erreur = {})
        : cas_(cas), etape_(std::move(etape)), erreur_(std::move(erreur)) {}

    Cas cas_;
    std::string etape_;
    std::optional<ErreurAirPlay> erreur_;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopEtat> {
    std::size_t operator()(const AuralinAirPlay::RaopEtat& e) const noexcept {
        return Auralin::Hacheur()
            .ajoute(static_cast<int>(e.cas()))
            .ajoute(e.etape())
            .ajoute(e.erreur() ? e.erreur()->hache() : 0)
            .valeur();
    }
};
