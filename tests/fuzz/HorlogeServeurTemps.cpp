// The timing server's handling of requests from any number of hosts: its table of senders stays bounded and
// keyed by canonical hosts, every datagram is counted once, and its records are built from whatever arrives
// (and written, to nowhere).
//
// Input: records of [host byte][time step byte][length byte][datagram]. The host byte picks one of 128
// loopback hosts (twice the table), written as IPv4 text (odd values: the reply cannot leave the IPv6
// socket and is counted as failed) or as the IPv4-mapped IPv6 form a dual-stack socket gives; the time step
// advances the arrival instant by up to 255 seconds. Replies go to loopback only.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"

#include <asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace AuralinAirPlay;

namespace {

struct Banc {
    asio::io_context io;
    std::shared_ptr<SocketUDP> socket = std::make_shared<SocketUDP>(io.get_executor(), 0, SocketUDP::Famille::ipv6);
    std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    // Replies land here (on any 127.x address), never read: the system drops what does not fit.
    SocketUDP puits{io.get_executor(), 0, SocketUDP::Famille::ipv6};
};

Banc& banc() {
    static Banc b;
    return b;
}

} // namespace

// Records are built and written at the normal level; ctest runs this target with -close_fd_mask=2, so that
// they go nowhere while libFuzzer and the sanitizers keep their own copy of standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Journal::regleNiveau(NiveauJournal::normal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    auto& b = banc();
    const auto serveur = HorlogeServeurTemps::cree(b.io.get_executor(), b.socket, b.horloge);
    auto a = Auralin::HorlogeContinue::now();
    std::int64_t datagrammes = 0;
    for (std::size_t i = 0; i + 3 <= taille;) {
        const std::uint8_t hote = donnees[i];
        a += std::chrono::seconds(donnees[i + 1]);
        const std::size_t longueur = std::min<std::size_t>(donnees[i + 2], taille - i - 3);
        const std::uint8_t* debut = donnees + i + 3;
        i += 3 + longueur;
        const std::string ipv4 = "127.0." + std::to_string(hote / 2) + ".1";
        AdresseUDP expediteur(hote % 2 ? ipv4 : "::ffff:" + ipv4, b.puits.portLocal());
        serveur->repond(DatagrammeUDP{Octets(debut, debut + longueur), std::move(expediteur), a});
        ++datagrammes;
    }
    const auto bilan = serveur->bilan();
    if (bilan.sources.size() > HorlogeSuiviSources::sourcesMax) __builtin_trap();
    if (bilan.requetes + bilan.ignorees != datagrammes) __builtin_trap();
    for (const auto& [hote, source] : bilan.sources)
        if (AdresseUDP::hoteCanonique(hote) != hote || source.requetes <= 0) __builtin_trap();
    return 0;
}
