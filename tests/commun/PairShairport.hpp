#pragma once
// A real AirPlay 1 receiver for a test: outils/pair-shairport.sh (shairport-sync with its own avahi and
// system bus, in a network namespace of its own), reached from the calling thread on 127.0.0.1.

#include "tests/commun/PairEnEspace.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace AuralinTests {

class PairShairport : public PairEnEspace {
public:
    struct Options {
        // Plays at full scale whatever volume it is sent, so that its output can be compared bit for bit
        // with what was sent.
        bool volumeFixe = false;
        // Senders must give it (letters and digits only); empty: none asked.
        std::string motDePasse;
        // A second sender takes the receiver from the one playing instead of being turned away.
        bool interruptionPermise = false;
        // Receivers in the namespace (1 to 9), the kth beyond the first named "Auralin Test k".
        int recepteurs = 1;
    };

    explicit PairShairport(bool volumeFixe = false)
        : PairEnEspace("pair-shairport.sh", volumeFixe ? "volume-fixe" : "") {}
    explicit PairShairport(const Options& options) : PairEnEspace("pair-shairport.sh", arguments(options)) {}

    // The kth receiver's name and port (k from 1).
    static std::string nom(int k) { return k == 1 ? "Auralin Test" : "Auralin Test " + std::to_string(k); }
    std::uint16_t port(int k = 1) const {
        return static_cast<std::uint16_t>(std::stoi(duRecepteur("PORT", k)));
    }
    // Stops the receivers, once their AirPlay 1 announcements are gone; `reprends` starts them again with the
    // same settings, once they listen: their announcements come a moment later, when avahi has probed their
    // names, as when a receiver starts. False when that fails.
    bool interromps() const { return commande("interromps"); }
    bool reprends() const { return commande("reprends"); }
    // Its stderr at log verbosity 2: every RTSP request and response it handled.
    std::string journal() const { return valeur("JOURNAL"); }
    std::string texteJournal() const {
        std::ifstream fichier(journal());
        return {std::istreambuf_iterator<char>(fichier), {}};
    }
    // The audio the kth receiver played, as raw 16-bit stereo PCM.
    std::string sortie(int k = 1) const { return duRecepteur("SORTIE", k); }
    // That audio as samples, in the machine's byte order.
    std::vector<std::int16_t> echantillonsJoues() const {
        std::ifstream fichier(sortie(), std::ios::binary);
        const std::vector<char> octets((std::istreambuf_iterator<char>(fichier)), {});
        std::vector<std::int16_t> echantillons(octets.size() / 2);
        if (!echantillons.empty()) std::memcpy(echantillons.data(), octets.data(), echantillons.size() * 2);
        return echantillons;
    }

private:
    // The script names the first receiver's values plainly and suffixes the others' with their rank.
    const std::string& duRecepteur(const std::string& cle, int k) const {
        return valeur(k == 1 ? cle : cle + std::to_string(k));
    }

    static std::string arguments(const Options& options) {
        std::string texte = options.volumeFixe ? "volume-fixe" : "";
        if (!options.motDePasse.empty()) texte += " mot-de-passe=" + options.motDePasse;
        if (options.interruptionPermise) texte += " interruption";
        if (options.recepteurs != 1) texte += " recepteurs=" + std::to_string(options.recepteurs);
        return texte;
    }
};

} // namespace AuralinTests
