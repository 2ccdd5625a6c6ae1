#pragma once
// The state of a room as the application shows it.

#include "app/Etat/ErreurPiece.hpp"

#include "airplay/Contrat/ExigenceAcces.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace Auralin {

class EtatPiece {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { eteinte, connexion, allumee, erreur, nonPriseEnCharge };

    static EtatPiece eteinte() noexcept { return EtatPiece(Cas::eteinte); }
    static EtatPiece connexion() noexcept { return EtatPiece(Cas::connexion); }
    static EtatPiece allumee() noexcept { return EtatPiece(Cas::allumee); }
    static EtatPiece erreur(ErreurPiece erreur) noexcept;
    // A seen speaker whose access demand is anything but `aucune` (a code or a password included): we cannot
    // play to it.
    static EtatPiece nonPriseEnCharge(AuralinAirPlay::ExigenceAcces exigence) noexcept;

    Cas cas() const noexcept { return cas_; }
    // Present for erreur only.
    const std::optional<ErreurPiece>& erreur() const noexcept { return erreur_; }
    // Present for nonPriseEnCharge only.
    const std::optional<AuralinAirPlay::ExigenceAcces>& exigence() const noexcept { return exigence_; }

    // The user may switch the room on: it is off, or its last attempt failed.
    bool allumable() const noexcept { return cas_ == Cas::eteinte || cas_ == Cas::erreur; }
    // The case name, whatever the payload.
    std::string_view code() const noexcept;

    friend bool operator==(const EtatPiece&, const EtatPiece&) = default;
    std::size_t hache() const noexcept;

private:
    explicit EtatPiece(Cas cas) noexcept : cas_(cas) {}

    Cas cas_;
    std::optional<ErreurPiece> erreur_;
    std::optional<AuralinAirPlay::ExigenceAcces> exigence_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::EtatPiece> {
    std::size_t operator()(const Auralin::EtatPiece& etat) const noexcept { return etat.hache(); }
};
