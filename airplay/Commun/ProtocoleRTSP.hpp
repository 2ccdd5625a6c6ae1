#pragma once
// The two start-line tokens of the control exchanges: RTSP for almost everything, HTTP for pairing.

#include <string_view>

namespace AuralinAirPlay::ProtocoleRTSP {

inline constexpr std::string_view rtsp = "RTSP/1.0";
inline constexpr std::string_view http = "HTTP/1.1";

} // namespace AuralinAirPlay::ProtocoleRTSP
