#pragma once
// The transient pair-setup of an AirPlay 2 speaker, over its RTSP client already connected:
// "/pair-pin-start", then SRP-6a on a fixed code in two round trips of TLV8 bodies ("/pair-setup" M1/M2 and
// M3/M4). On success the encrypted control channel is installed on the client, so that every later exchange
// is encrypted, and the shared secret is returned for the session's other channels.
//
// Speakers disagree on how to hash a number whose 384-byte form starts with a zero byte: the private value is
// redrawn (at most four times) while A or S is short, and a refusal with Authentication after a short A, B or
// S gets one second attempt from M1.

#include "airplay/Appairage/AppairageSRP.hpp"
#include "airplay/Appairage/AppairageSecret.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <string_view>

namespace AuralinAirPlay::AppairageTransitoire {

inline constexpr Auralin::Duree delaiParDefaut = std::chrono::seconds(10);

// Every AirPlay 2 receiver accepts transient pairing with this code and refuses any other.
inline constexpr std::string_view codeTransitoire = "3939";

// Where each SRP private value comes from; a test passes its own to force a short A.
using TiragePrive = std::function<CleSymetrique()>;

// `delai` bounds each exchange, not the whole pairing. On any failure the client's connection is closed
// before the error (`appairageRefuse`, `messageIllisible`, or the client's own) is passed on: a new pairing
// needs a new connection.
asio::awaitable<AppairageSecret> appaire(ClientRTSP& client, Auralin::Duree delai = delaiParDefaut,
                                         TiragePrive tirage = AppairageSRP::secretAleatoire);

} // namespace AuralinAirPlay::AppairageTransitoire
