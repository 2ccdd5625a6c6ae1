#pragma once
// The now-playing error: a value that reads and commands give back, with a stable key for event lines and a
// French sentence for people.

#include "app/EnEcoute/AppEnEcoute.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class ErreurEnEcoute {
public:
    enum class Cas : std::uint8_t {
        appFermee,             // the player is not running
        autorisationRefusee,   // the player may not be commanded by us
        autorisationADemander, // a consent is still to be asked (never on Linux)
        pilotageImpossible,    // the player cannot be commanded from another app
        delaiDepasse,          // the player did not answer in time
        appleEvent,            // the player answered with an error, whose number is `code`
        rienNeJoue,            // there is no source to command
    };

    static ErreurEnEcoute appFermee(AppEnEcoute app) noexcept { return {Cas::appFermee, app}; }
    static ErreurEnEcoute autorisationRefusee(AppEnEcoute app) noexcept { return {Cas::autorisationRefusee, app}; }
    static ErreurEnEcoute autorisationADemander(AppEnEcoute app) noexcept {
        return {Cas::autorisationADemander, app};
    }
    static ErreurEnEcoute pilotageImpossible(AppEnEcoute app) noexcept { return {Cas::pilotageImpossible, app}; }
    static ErreurEnEcoute delaiDepasse(AppEnEcoute app) noexcept { return {Cas::delaiDepasse, app}; }
    static ErreurEnEcoute appleEvent(AppEnEcoute app, std::int32_t code) noexcept {
        return {Cas::appleEvent, app, code};
    }
    static ErreurEnEcoute rienNeJoue() noexcept { return {Cas::rienNeJoue, std::nullopt}; }

    Cas cas() const noexcept { return cas_; }
    // None for `rienNeJoue` only.
    std::optional<AppEnEcoute> app() const noexcept { return app_; }
    // The player's error number, for `appleEvent` (0 otherwise).
    std::int32_t code() const noexcept { return code_; }

    std::string_view cle() const noexcept;
    std::string description() const;

    friend bool operator==(const ErreurEnEcoute&, const ErreurEnEcoute&) = default;

private:
    ErreurEnEcoute(Cas cas, std::optional<AppEnEcoute> app, std::int32_t code = 0) noexcept
        : cas_(cas), app_(app), code_(code) {}

    Cas cas_;
    std::optional<AppEnEcoute> app_;
    std::int32_t code_;
};

} // namespace Auralin
