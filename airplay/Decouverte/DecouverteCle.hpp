#pragma once
// Device ids as texts to compare: the announced "aa:bb:cc:dd:ee:ff" and the "AABBCCDDEEFF" of an AirPlay 1
// service name name the same device.

#include <string>
#include <string_view>

namespace AuralinAirPlay::DecouverteCle {

// Without its colons, in upper case by Unicode's rules.
std::string normalise(std::string_view id);

} // namespace AuralinAirPlay::DecouverteCle
