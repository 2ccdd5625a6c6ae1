#pragma once
// The protocol word of every control exchange, pairing included: AirPlay receivers refuse a request line
// that does not end in it.

#include <string_view>

namespace AuralinAirPlay::ProtocoleRTSP {

inline constexpr std::string_view rtsp = "RTSP/1.0";

} // namespace AuralinAirPlay::ProtocoleRTSP
