// The clock services' readers of network input: time requests, resend requests and the store's answers.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Horloge/HorlogePaquetTemps.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"

#include <asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace AuralinAirPlay;

namespace {

// A store holding packets on both sides of the 16-bit wrap, as a long stream would.
HorlogeTamponRetransmission& tampon() {
    static const auto t = [] {
        // Never run: the store lives as long as the run, and its closing lines would only add noise.
        static asio::io_context io;
        auto nouveau = std::make_unique<HorlogeTamponRetransmission>("127.0.0.1", io.get_executor());
        for (std::uint32_t n = 65000; n < 66500; ++n) {
            const auto numero = static_cast<std::uint16_t>(n);
            nouveau->garde(Octets(1 + numero % HorlogeTamponRetransmission::tailleMaxPaquet, 0xA5), numero);
        }
        return nouveau;
    }();
    return *t;
}

} // namespace

// Every answered request writes a record: keep the run's output readable.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Journal::regleNiveau(NiveauJournal::silencieux);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const OctetsVue entree(donnees, taille);
    try {
        if (HorlogePaquetTemps::lecture(entree).encode().size() != HorlogePaquetTemps::taille) __builtin_trap();
    } catch (const ErreurAirPlay&) {
    }

    static const AdresseUDP enceinte("127.0.0.1", 6001);
    std::size_t envoyes = 0;
    const auto bilan = tampon().traite(entree, enceinte, [&](OctetsVue reponse, const AdresseUDP&) {
        if (reponse.size() < 5 || reponse[0] != 0x80 || reponse[1] != 0xD6) __builtin_trap();
        ++envoyes;
        return true;
    });
    if (bilan && (envoyes > HorlogeTamponRetransmission::maxParDemande || bilan->renvoyes.size() != envoyes))
        __builtin_trap();
    return 0;
}
