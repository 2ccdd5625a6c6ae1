#pragma once
// Whether the now-playing app may be commanded. On Linux a player is commanded over the session bus, which
// only refuses with AccessDenied: there is nothing to ask for beforehand.
//
// The app is named by its raw value ("spotify", "musique", "podcasts").

#include "fondation/Hachage.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Auralin {

class AutorisationPilotage {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { sansObjet, aDemander, refusee };

    static AutorisationPilotage sansObjet() { return {Cas::sansObjet, {}}; }
    static AutorisationPilotage aDemander(std::string app) { return {Cas::aDemander, std::move(app)}; }
    static AutorisationPilotage refusee(std::string app) { return {Cas::refusee, std::move(app)}; }

    Cas cas() const noexcept { return cas_; }
    // Empty for sansObjet.
    const std::string& app() const noexcept { return app_; }

    friend bool operator==(const AutorisationPilotage&, const AutorisationPilotage&) = default;

private:
    AutorisationPilotage(Cas cas, std::string app) : cas_(cas), app_(std::move(app)) {}

    Cas cas_;
    std::string app_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::AutorisationPilotage> {
    std::size_t operator()(const Auralin::AutorisationPilotage& a) const noexcept {
        return Auralin::Hacheur().ajoute(static_cast<int>(a.cas())).ajoute(a.app()).valeur();
    }
};
