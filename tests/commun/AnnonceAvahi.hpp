#pragma once
// Announcing test receivers through the avahi-daemon of the namespace the test is in: shairport-sync's own
// hardware prefix read back from its AirPlay 1 service, "_airplay._tcp" records published for any receiver,
// and for a receiver that announces AirPlay 1 only, the avahi service file that docs/linux.md gives users.

#include "tests/commun/PairEnEspace.hpp"
#include "tests/commun/Processus.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace AuralinTests {

// The hardware address that prefixes shairport-sync's AirPlay 1 service name ("AABBCCDDEEFF@name"); it
// changes between runs, so it is read from the daemon. `nom`: the receiver's name, when several are
// announced; empty: the first seen. Empty when the service is not seen.
inline std::string prefixeRaop(const std::string& nom = {}) {
    Processus navigation({"timeout", "30", "avahi-browse", "-p", "_raop._tcp"});
    for (auto ligne = navigation.ligne(); !ligne.empty(); ligne = navigation.ligne()) {
        // "+;lo;IPv4;AABBCCDDEEFF\064Auralin\032Test;…": the name escaped, the at sign written \064, a space
        // \032.
        if (!ligne.starts_with("+;")) continue;
        const auto debut = ligne.find(';', ligne.find(';', 2) + 1) + 1;
        const auto service = ligne.substr(debut, ligne.find(';', debut) - debut);
        const auto arobase = service.find("\\064");
        if (arobase == std::string::npos) continue;
        std::string nomVu = service.substr(arobase + 4);
        for (auto espace = nomVu.find("\\032"); espace != std::string::npos; espace = nomVu.find("\\032"))
            nomVu.replace(espace, 4, " ");
        if (!nom.empty() && nomVu != nom) continue;
        return service.substr(0, arobase);
    }
    return {};
}

// "AABBCCDDEEFF" written as a device id, "AA:BB:CC:DD:EE:FF".
inline std::string avecDeuxPoints(const std::string& hexa) {
    std::string texte;
    for (std::size_t i = 0; i < hexa.size(); i += 2) {
        if (i > 0) texte += ':';
        texte.append(hexa, i, 2);
    }
    return texte;
}

// An AirPlay 1 receiver announced as "_airplay._tcp" with its device id, as users are told to: the service
// file docs/annonce-airplay.service, filled in and put in the folder of the avahi-daemon that `pair` (a
// peer started by pair-avahi.sh or pair-shairport.sh) runs. Withdrawn by `retire()` or at the end.
class AnnonceAirPlay {
public:
    AnnonceAirPlay(const PairEnEspace& pair, std::string nom, std::uint16_t port, const std::string& deviceId)
        : pair_(pair), nom_(std::move(nom)) {
        if (!pair_.commande("annonce", "'" + nom_ + "' " + std::to_string(port) + " " + deviceId))
            throw std::runtime_error("« " + nom_ + " » ne s'annonce pas en _airplay._tcp");
    }
    ~AnnonceAirPlay() { retire(); }
    AnnonceAirPlay(const AnnonceAirPlay&) = delete;
    AnnonceAirPlay& operator=(const AnnonceAirPlay&) = delete;

    // Waits until the record is gone.
    void retire() {
        if (!annoncee_) return;
        annoncee_ = false;
        pair_.commande("retire", "'" + nom_ + "'");
    }

private:
    const PairEnEspace& pair_;
    std::string nom_;
    bool annoncee_ = true;
};

// A service announced until the process is stopped: name, type, port, then TXT "key=value" items.
inline Processus avahiPublish(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"avahi-publish", "-s"});
    return Processus(arguments);
}

} // namespace AuralinTests
