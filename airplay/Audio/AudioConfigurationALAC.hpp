#pragma once
// The ALAC codec configuration: its 24-byte form (the ALAC magic cookie), its reading from a cookie that
// an encoder hands out (bare, or wrapped in atoms), and its text form for the SDP "fmtp" line.

#include "airplay/Commun/Octets.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct AudioConfigurationALAC {
    std::uint32_t frameLength = 0;
    std::uint8_t compatibleVersion = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t pb = 0;
    std::uint8_t mb = 0;
    std::uint8_t kb = 0;
    std::uint8_t numChannels = 0;
    std::uint16_t maxRun = 0;
    std::uint32_t maxFrameBytes = 0; // 0: not given
    std::uint32_t avgBitRate = 0;    // 0: not given
    std::uint32_t sampleRate = 0;

    static constexpr std::int64_t taille = 24;
    // What the sender expects and announces.
    static const AudioConfigurationALAC& attendue() noexcept;

    // A cookie of exactly 24 bytes is the configuration itself; any other is searched for an "alac" atom of
    // at least 36 bytes. Fails with audio("cookie ALAC illisible (n octets)").
    static AudioConfigurationALAC depuisCookie(OctetsVue cookie);

    Octets cookie() const;
    // The eleven fields in decimal, one space apart; also the description.
    std::string fmtp() const;
    std::string description() const { return fmtp(); }
    // One line per field that differs: "kb 12 au lieu de 14".
    std::vector<std::string> ecarts(const AudioConfigurationALAC& autre) const;

    friend bool operator==(const AudioConfigurationALAC&, const AudioConfigurationALAC&) = default;
};

} // namespace AuralinAirPlay
