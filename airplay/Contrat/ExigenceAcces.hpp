#pragma once
// What a speaker demands before it plays.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace AuralinAirPlay {

class ExigenceAcces {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { aucune, codeAffiche, motDePasse, nonPriseEnCharge };

    static ExigenceAcces aucune() noexcept { return ExigenceAcces(Cas::aucune); }
    // A code that the device shows on its screen must be entered.
    static ExigenceAcces codeAffiche() noexcept { return ExigenceAcces(Cas::codeAffiche); }
    static ExigenceAcces motDePasse() noexcept { return ExigenceAcces(Cas::motDePasse); }
    // The library cannot use this speaker at all.
    static ExigenceAcces nonPriseEnCharge(RaisonNonPriseEnCharge raison) noexcept {
        return ExigenceAcces(Cas::nonPriseEnCharge, raison);
    }

    Cas cas() const noexcept { return cas_; }
    // Present for nonPriseEnCharge only.
    std::optional<RaisonNonPriseEnCharge> raison() const noexcept { return raison_; }

    friend bool operator==(const ExigenceAcces&, const ExigenceAcces&) = default;
    std::size_t hache() const noexcept;

private:
    explicit ExigenceAcces(Cas cas, std::optional<RaisonNonPriseEnCharge> raison = std::nullopt) noexcept
        : cas_(cas), raison_(raison) {}

    Cas cas_;
    std::optional<RaisonNonPriseEnCharge> raison_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::ExigenceAcces> {
    std::size_t operator()(const AuralinAirPlay::ExigenceAcces& exigence) const noexcept {
        return exigence.hache();
    }
};

// An object with exactly one key, the case name, holding an object: {"aucune":{}} or
// {"nonPriseEnCharge":{"raison":"airPlay1Seul"}}. Decoding ignores the keys that name no case.
template <> struct nlohmann::adl_serializer<AuralinAirPlay::ExigenceAcces> {
    static void to_json(nlohmann::json& json, const AuralinAirPlay::ExigenceAcces& exigence);
    static AuralinAirPlay::ExigenceAcces from_json(const nlohmann::json& json);
};
