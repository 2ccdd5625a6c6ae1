#pragma once
// The state of one speaker as the library publishes it. Not encodable: it lives only in memory.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace AuralinAirPlay {

class EtatEnceinte {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { eteinte, connexion, allumee, erreur };

    static EtatEnceinte eteinte() { return EtatEnceinte(Cas::eteinte); }
    // Being connected and switched on.
    static EtatEnceinte connexion() { return EtatEnceinte(Cas::connexion); }
    // On, playing or ready to play, at this level from 0 to 1.
    static EtatEnceinte allumee(double volume) { return EtatEnceinte(volume); }
    // Switching on or playing failed.
    static EtatEnceinte erreur(ErreurAirPlay erreur) { return EtatEnceinte(std::move(erreur)); }

    Cas cas() const noexcept { return cas_; }
    // Present for allumee only.
    std::optional<double> volume() const noexcept { return volume_; }
    // Present for erreur only.
    const std::optional<ErreurAirPlay>& erreur() const noexcept { return erreur_; }

    // Volumes compare as numbers: 0 and -0 are the same state (and hash alike).
    friend bool operator==(const EtatEnceinte&, const EtatEnceinte&) = default;
    std::size_t hache() const noexcept;

private:
    explicit EtatEnceinte(Cas cas) : cas_(cas) {}
    explicit EtatEnceinte(double volume) : cas_(Cas::allumee), volume_(volume) {}
    explicit EtatEnceinte(ErreurAirPlay erreur) : cas_(Cas::erreur), erreur_(std::move(erreur)) {}

    Cas cas_;
    std::optional<double> volume_;
    std::optional<ErreurAirPlay> erreur_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::EtatEnceinte> {
    std::size_t operator()(const AuralinAirPlay::EtatEnceinte& etat) const noexcept { return etat.hache(); }
};
