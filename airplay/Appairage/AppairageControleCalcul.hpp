#pragma once
// A check hook over the SRP computation of the transient pairing, for comparing with another implementation
// without handling secrets: it returns A and short fingerprints (the first 8 bytes of SHA-256, in lower-case
// hex) of M1, of the expected M2 and of K, never the values themselves.

#include "airplay/Commun/Octets.hpp"

#include <string>

namespace AuralinAirPlay::AppairageControleCalcul {

struct Resultat {
    Octets clePublique;
    std::string empreintePreuveClient;
    std::string empreintePreuveServeur;
    std::string empreinteSecret;
    friend bool operator==(const Resultat&, const Resultat&) = default;
};

// The computation with the transient pairing code; fails as AppairageSRP::calcule does.
Resultat calcule(OctetsVue prive, OctetsVue sel, OctetsVue clePubliqueServeur);

} // namespace AuralinAirPlay::AppairageControleCalcul
