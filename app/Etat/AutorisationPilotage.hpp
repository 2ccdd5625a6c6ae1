#pragma once
// Whether the now-playing app may be commanded. On Linux a player is commanded over the session bus, which
// only refuses with AccessDenied: there is nothing to ask for beforehand.

#include "app/Etat/AppSuivie.hpp"
#include "fondation/Hachage.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Auralin {

class AutorisationPilotage {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { sansObjet, aDemander, refusee };

    static AutorisationPilotage sansObjet() { return {Cas::sansObjet, std::nullopt}; }
    static AutorisationPilotage aDemander(AppSuivie app) { return {Cas::aDemander, app}; }
    static AutorisationPilotage refusee(AppSuivie app) { return {Cas::refusee, app}; }

    Cas cas() const noexcept { return cas_; }
    // None for sansObjet.
    std::optional<AppSuivie> app() const noexcept { return app_; }

    friend bool operator==(const AutorisationPilotage&, const AutorisationPilotage&) = default;

private:
    AutorisationPilotage(Cas cas, std::optional<AppSuivie> app) : cas_(cas), app_(app) {}

    Cas cas_;
    std::optional<AppSuivie> app_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::AutorisationPilotage> {
    std::size_t operator()(const Auralin::AutorisationPilotage& a) const noexcept {
        const int app = a.app() ? static_cast<int>(*a.app()) + 1 : 0;
        return Auralin::Hacheur().ajoute(static_cast<int>(a.cas())).ajoute(app).valeur();
    }
};
