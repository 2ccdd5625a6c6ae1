#pragma once
// The error a room shows: the sender's error without its technical payload texts. Its sentence belongs to the
// interface texts; here are its case, its stable code and whether it is an access refusal.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Auralin {

class ErreurPiece {
public:
    using RaisonNonPriseEnCharge = AuralinAirPlay::RaisonNonPriseEnCharge;
    using CausePerte = AuralinAirPlay::ErreurAirPlay::CausePerte;

    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t {
        introuvable,
        connexionRefusee,
        accesRefuse,
        connexionPerdue,
        delaiDepasse,
        occupee,
        appairageRefuse,
        codeRequis,
        motDePasseRequis,
        erreurInterne,
        echangeIllisible,
        nonPriseEnCharge,
        volumeIllisible,
        volumeNonApplique,
        reseauLocalRefuse,
        pareFeu,
        sessionPerdue,
        lectureImpossible,
        interne,
        reseau, // last: the table of names is checked against it
    };

    // A case without payload; nonPriseEnCharge and sessionPerdue have their own factories.
    explicit ErreurPiece(Cas cas) noexcept : cas_(cas) {}
    static ErreurPiece nonPriseEnCharge(RaisonNonPriseEnCharge raison) noexcept;
    static ErreurPiece sessionPerdue(CausePerte cause) noexcept;

    // The room's error for a sender's error; none for a cancelled request, which is no failure to show.
    static std::optional<ErreurPiece> depuis(const AuralinAirPlay::ErreurAirPlay& erreur) noexcept;

    Cas cas() const noexcept { return cas_; }
    // Present for nonPriseEnCharge only.
    std::optional<RaisonNonPriseEnCharge> raison() const noexcept { return raison_; }
    // Present for sessionPerdue only.
    std::optional<CausePerte> cause() const noexcept { return cause_; }

    // The case name, followed for the two cases with a payload by "." and the payload's case name
    // ("sessionPerdue.sansReponse", "nonPriseEnCharge.airPlay1Seul").
    std::string code() const;
    // The speaker refused us access (itself, or through its owner's restrictions).
    bool refusDAcces() const noexcept;

    friend bool operator==(const ErreurPiece&, const ErreurPiece&) = default;
    std::size_t hache() const noexcept;

private:
    Cas cas_;
    std::optional<RaisonNonPriseEnCharge> raison_;
    std::optional<CausePerte> cause_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ErreurPiece> {
    std::size_t operator()(const Auralin::ErreurPiece& erreur) const noexcept { return erreur.hache(); }
};
