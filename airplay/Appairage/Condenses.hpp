#pragma once
// The digests of the pairing, through OpenSSL: SHA-512 of several byte strings taken one after the other,
// and SHA-256 for short fingerprints. Both fail only when OpenSSL does, with `chiffrement`.

#include "airplay/Commun/Octets.hpp"

#include <initializer_list>

namespace AuralinAirPlay {

Octets sha512(std::initializer_list<OctetsVue> morceaux);
Octets sha256(OctetsVue octets);

} // namespace AuralinAirPlay
