#pragma once
// The format of the audio the application hands to the sender: interleaved 32-bit float frames. The type
// checks nothing; the sender refuses, when started, what it cannot play.

#include "fondation/Hachage.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace AuralinAirPlay {

struct FormatEntree {
    // Hertz.
    double frequence = 0;
    // Interleaved channels per frame.
    std::int64_t canaux = 0;

    static const FormatEntree stereo48k;
    static const FormatEntree stereo44k;

    // Rates compare as numbers.
    friend bool operator==(const FormatEntree&, const FormatEntree&) = default;
};

inline constexpr FormatEntree FormatEntree::stereo48k{48000, 2};
inline constexpr FormatEntree FormatEntree::stereo44k{44100, 2};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::FormatEntree> {
    std::size_t operator()(const AuralinAirPlay::FormatEntree& format) const noexcept {
        return Auralin::Hacheur().ajoute(format.frequence).ajoute(format.canaux).valeur();
    }
};

// {"frequence": 44100, "canaux": 2}, both required; no bounds are checked.
template <> struct nlohmann::adl_serializer<AuralinAirPlay::FormatEntree> {
    static void to_json(nlohmann::json& json, const AuralinAirPlay::FormatEntree& format);
    static AuralinAirPlay::FormatEntree from_json(const nlohmann::json& json);
};
