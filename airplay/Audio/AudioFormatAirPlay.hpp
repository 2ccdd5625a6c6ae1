#pragma once
// The one shape of every stream sent to a speaker: 44100 Hz, two channels, signed 16-bit samples, cut into
// packets of 352 frames, each carrying raw PCM or one ALAC frame.

#include <cstdint>

namespace AuralinAirPlay::AudioFormatAirPlay {

// Also the rate RTP timestamps count frames at.
inline constexpr double frequence = 44100;
inline constexpr std::int64_t canaux = 2;
// One block, one ALAC frame, one RTP timestamp step.
inline constexpr std::int64_t imagesParPaquet = 352;
inline constexpr std::int64_t octetsPCMParPaquet = imagesParPaquet * canaux * 2;
// A sealed PCM packet: 12-byte RTP header, payload, then the tag and the transmitted nonce.
inline constexpr std::int64_t taillePaquetPCM = 1444;
inline constexpr std::int64_t octetsCle = 32;
inline constexpr std::int64_t octetsEtiquette = 16;
inline constexpr std::int64_t octetsNonceTransmis = 8;
inline constexpr std::int64_t surcoutChiffrement = octetsEtiquette + octetsNonceTransmis;
// Input rates the sender accepts, both bounds included.
inline constexpr double frequenceEntreeMinimale = 8000;
inline constexpr double frequenceEntreeMaximale = 192000;

static_assert(octetsPCMParPaquet == 1408 && taillePaquetPCM == 12 + octetsPCMParPaquet + surcoutChiffrement);

} // namespace AuralinAirPlay::AudioFormatAirPlay
