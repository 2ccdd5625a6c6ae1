#pragma once
// A matcher for a call that throws exactly this error, its kind and its words.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gmock/gmock.h>

namespace AuralinTests {

inline auto leve(AuralinAirPlay::ErreurAirPlay attendue) {
    return testing::Throws<AuralinAirPlay::ErreurAirPlay>(testing::Eq(std::move(attendue)));
}

} // namespace AuralinTests
