#pragma once
// The login item's state as the menus show it.

#include "app/Etat/ErreurOuverture.hpp"
#include "plateforme/StatutDemarrage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class EtatOuverture {
public:
    enum class Cas : std::uint8_t { inactive, active, aApprouver, erreur };

    static EtatOuverture inactive() noexcept { return EtatOuverture(Cas::inactive); }
    static EtatOuverture active() noexcept { return EtatOuverture(Cas::active); }
    static EtatOuverture aApprouver() noexcept { return EtatOuverture(Cas::aApprouver); }
    static EtatOuverture erreur(ErreurOuverture erreur) noexcept {
        return EtatOuverture(Cas::erreur, erreur);
    }
    // What a status read from the system is published as.
    static EtatOuverture depuisStatut(AuralinPlateforme::StatutDemarrage statut) noexcept;

    Cas cas() const noexcept { return cas_; }
    // Present for erreur only.
    const std::optional<ErreurOuverture>& erreur() const noexcept { return erreur_; }
    // A stable text per case, the same for every error.
    std::string_view code() const noexcept;

    friend bool operator==(const EtatOuverture&, const EtatOuverture&) = default;

private:
    explicit EtatOuverture(Cas cas, std::optional<ErreurOuverture> erreur = std::nullopt) noexcept
        : cas_(cas), erreur_(erreur) {}

    Cas cas_;
    std::optional<ErreurOuverture> erreur_;
};

// The French label of a status in the log: "non inscrite", "inscrite"…, "inconnu (7)".
std::string libelleJournal(AuralinPlateforme::StatutDemarrage statut);

} // namespace Auralin

template <> struct std::hash<Auralin::EtatOuverture> {
    std::size_t operator()(const Auralin::EtatOuverture& e) const noexcept {
        const auto erreur = e.erreur() ? std::hash<Auralin::ErreurOuverture>{}(*e.erreur()) : 0;
        return erreur * 5 + static_cast<std::size_t>(e.cas());
    }
};
