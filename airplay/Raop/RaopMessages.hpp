#pragma once
// Every text and body of the AirPlay 1 exchange beyond bare request lines and header names: the SDP of the
// ANNOUNCE, the Transport header of the SETUP and the reader of its answer, RTP-Info, the volume bodies,
// progress, the empty DMAP listing, and the auth-setup body.
// Numbers are written without the C locale: a decimal comma would corrupt a volume body.

#include "airplay/Commun/Octets.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace AuralinAirPlay::RaopMessages {

inline constexpr std::string_view typeDMAP = "application/x-dmap-tagged";
// The first byte of the auth-setup body: no encryption.
inline constexpr std::uint8_t authSetupSansChiffrement = 1;

// Eight CRLF lines (one more, empty, with `ligneVide`); each address's family is IP6 when it holds ":".
std::string sdp(std::uint32_t identifiant, std::string_view locale, std::string_view distante, bool ligneVide = true);

// "RTP/AVP/UDP;unicast;[interleaved=0-1;]mode=record;control_port=…;timing_port=…".
std::string transport(std::uint16_t portControle, std::uint16_t portTemps, bool interleaved = false);

// The "key=value" parameters of a Transport value, keys trimmed and lower-cased, values trimmed; pieces
// without a value are skipped and a later key wins. Never fails.
std::map<std::string, std::string> parametres(std::string_view transport);

// "seq=…;rtptime=…".
std::string infoRTP(std::uint16_t sequence, std::uint32_t horodatage);

// "volume: -21.000000\r\n".
Octets corpsVolume(double decibels);
// The reference sender's form: "volume: -21.0", the shortest digits that read back as the same value, in
// fixed notation, no line end.
Octets corpsVolumeTemoin(double decibels);

// "progress: debut/maintenant/fin", no line end.
Octets corpsProgress(std::uint32_t debut, std::uint32_t maintenant, std::uint32_t fin);
// "mlit" and a zero length: an empty DMAP listing item.
Octets corpsDMAPVide();
// `authSetupSansChiffrement` then the raw public key of a Curve25519 pair made for this call, its private
// half dropped at once. Fails with `chiffrement` when OpenSSL cannot make the pair.
Octets corpsAuthSetup();

} // namespace AuralinAirPlay::RaopMessages
