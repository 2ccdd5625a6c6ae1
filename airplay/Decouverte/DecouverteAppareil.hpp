#pragma once
// One AirPlay device as discovery knows it: its recorded fields (identity, service name, resolved address,
// the TXT records of its AirPlay and AirPlay 1 announcements, its last device information, the port of its
// AirPlay 1 announcement), and everything
// else computed from them on every read. A value announced in several places is taken from the AirPlay TXT
// first, then the AirPlay 1 TXT, then the device information; a value that does not read counts as absent.

#include "airplay/Contrat/AdresseEnceinte.hpp"
#include "airplay/Contrat/ExigenceAcces.hpp"
#include "airplay/Contrat/GenreEnceinte.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Decouverte/DecouverteFormats.hpp"
#include "airplay/Decouverte/DecouverteInfo.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

// A TXT record, keys in lower case.
using TexteTXT = std::map<std::string, std::string>;

struct DecouverteAppareil {
    IdentifiantEnceinte identifiant;
    std::string nomService;
    AdresseEnceinte adresse;
    TexteTXT txtAirPlay;
    TexteTXT txtRaop;
    std::optional<DecouverteInfo> info;
    // The port of its AirPlay 1 announcement: a device may serve AirPlay 1 on another port than AirPlay's.
    std::optional<std::uint16_t> portRaop;

    // Feature bits and status flags the library tests.
    static constexpr int bitAirPlay2 = 38;
    static constexpr int bitHorlogePTP = 41;
    static constexpr int bitAppairageTransitoire = 43;
    static constexpr int bitAirPlay2Transitoire = 48;
    static constexpr std::uint64_t drapeauMotDePasse = 0x80;
    static constexpr std::uint64_t drapeauxCodeAffiche = 0x208;
    static constexpr std::uint64_t drapeauChefDeSynchro = 0x2000;

    // "inconnu" when no source names it.
    std::string modele() const;
    // The device information's name (even empty) before the service name.
    std::string nom() const;
    std::optional<std::uint64_t> featuresAnnoncees() const;
    std::uint64_t features() const { return featuresAnnoncees().value_or(0); }
    std::uint64_t statusFlags() const;
    // False outside 0...63.
    bool annonce(int bit) const;
    bool chefDeSynchro() const { return (statusFlags() & drapeauChefDeSynchro) != 0; }
    bool chefDeGroupe() const;
    std::optional<std::string> identifiantSynchro() const;
    std::optional<std::string> nomDeGroupe() const;
    bool appairageTransitoire() const;
    bool airPlay2() const;
    bool horlogePTP() const;
    std::optional<double> volumeInitialDecibels() const;
    DecouverteFormats formats() const;
    // Never paireStereo: pairs are recognised when devices are grouped.
    GenreEnceinte genreSeul() const;

    // Where an AirPlay 1 session talks to it: the resolved host, on the AirPlay 1 announcement's port when
    // there is one.
    AdresseEnceinte adresseRaop() const { return {adresse.hote, portRaop.value_or(adresse.port)}; }

    // Access and protocol.
    std::vector<std::int64_t> chiffrementsRaop() const;
    bool estApple() const;
    // Fed over clear AirPlay 1: not an Apple product, unencrypted RAOP offered, ALAC accepted.
    bool raopEnClair() const;
    bool raopExigeRSA() const;
    bool raopAuthSetup() const;
    std::string protocoleEnvoi() const;
    ExigenceAcces acces() const;

    friend bool operator==(const DecouverteAppareil&, const DecouverteAppareil&) = default;
    std::size_t hache() const noexcept;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteAppareil> {
    std::size_t operator()(const AuralinAirPlay::DecouverteAppareil& appareil) const noexcept {
        return appareil.hache();
    }
};
