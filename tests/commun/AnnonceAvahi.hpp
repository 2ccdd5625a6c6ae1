#pragma once
// Announcing test receivers through the avahi-daemon of the namespace the test is in: shairport-sync's own
// hardware prefix read back from its AirPlay 1 service, and "_airplay._tcp" records published for it or for
// any other receiver.

#include "tests/commun/Processus.hpp"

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

// A service announced until the process is stopped: name, type, port, then TXT "key=value" items.
inline Processus avahiPublish(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"avahi-publish", "-s"});
    return Processus(arguments);
}

} // namespace AuralinTests
