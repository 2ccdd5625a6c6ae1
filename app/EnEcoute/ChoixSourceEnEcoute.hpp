#pragma once
// How the tracker chooses its source: among every player, or always the one app.

#include "app/EnEcoute/AppEnEcoute.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <optional>

namespace Auralin {

class ChoixSourceEnEcoute {
public:
    static ChoixSourceEnEcoute automatique() noexcept { return ChoixSourceEnEcoute(std::nullopt); }
    static ChoixSourceEnEcoute forcee(AppEnEcoute app) noexcept { return ChoixSourceEnEcoute(app); }

    bool estAutomatique() const noexcept { return !forcee_; }
    // The app of a forced choice; none for `automatique`.
    std::optional<AppEnEcoute> appForcee() const noexcept { return forcee_; }

    friend bool operator==(const ChoixSourceEnEcoute&, const ChoixSourceEnEcoute&) = default;

private:
    explicit ChoixSourceEnEcoute(std::optional<AppEnEcoute> forcee) noexcept : forcee_(forcee) {}
    std::optional<AppEnEcoute> forcee_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ChoixSourceEnEcoute> {
    std::size_t operator()(const Auralin::ChoixSourceEnEcoute& choix) const noexcept {
        const auto app = choix.appForcee();
        return app ? 1 + static_cast<std::size_t>(*app) : 0;
    }
};

// {"automatique":{}} or {"forcee":{"_0":"com.apple.Music"}}; decoding counts the known keys only and wants
// exactly one.
template <> struct nlohmann::adl_serializer<Auralin::ChoixSourceEnEcoute> {
    static void to_json(nlohmann::json& json, const Auralin::ChoixSourceEnEcoute& choix);
    static Auralin::ChoixSourceEnEcoute from_json(const nlohmann::json& json);
};
