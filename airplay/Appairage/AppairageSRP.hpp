#pragma once
// The client side of SRP-6a for the transient pairing of AirPlay 2 speakers: the 3072-bit group with
// generator 5, SHA-512 throughout, the user name "Pair-Setup". From the code, the salt and the server's
// public key B it gives A, the client proof M1, the server proof M2 to expect, and the key K.
//
// Only the two inputs of u (A and B) and g inside k are padded to 384 bytes; A, B and S enter every other
// hash in their minimal form. Speakers differ in how they hash a short number, so the caller retries with
// a fresh private value while A or S is shorter than 384 bytes: `longueurs` tells it.

#include "airplay/Appairage/CleSymetrique.hpp"
#include "airplay/Commun/Octets.hpp"

#include <cstddef>
#include <string_view>

namespace AuralinAirPlay::AppairageSRP {

// Byte counts of the minimal forms; below 384 the number's padded form starts with a zero byte.
struct Longueurs {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t s = 0;
    friend bool operator==(const Longueurs&, const Longueurs&) = default;
};

struct Calcul {
    Octets clePublique;   // min(A), to send in M3
    Octets preuveClient;  // M1, 64 bytes
    Octets preuveServeur; // the M2 to expect, 64 bytes
    CleSymetrique secret; // K, 64 bytes
    Longueurs longueurs;
};

// Fails with messageIllisible when B is longer than 384 bytes (leading zeros counted), zero, or not below N.
Calcul calcule(std::string_view code, OctetsVue sel, OctetsVue clePubliqueServeur, OctetsVue prive);
// The same with a fresh private value from `secretAleatoire`.
Calcul calcule(std::string_view code, OctetsVue sel, OctetsVue clePubliqueServeur);

// 32 fresh random bytes, the private value of one computation.
CleSymetrique secretAleatoire();

} // namespace AuralinAirPlay::AppairageSRP
