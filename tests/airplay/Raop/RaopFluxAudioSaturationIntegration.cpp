#include "airplay/Raop/RaopFluxAudio.hpp"

#include "tests/commun/BoucleAsio.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace AuralinAirPlay;

namespace {

// A network namespace of its own whose loopback lets 8 bits a second through, so that datagrams pile up in
// the interface's queue, charged to the socket that sent them, until its send buffer is full. The calling
// thread moves into it and comes back at the end. Needs root.
class BoucleLocaleSaturee {
public:
    BoucleLocaleSaturee() : nom_("auralin-raop-" + std::to_string(::getpid())) {
        commande("ip netns add " + nom_);
        commande("ip -n " + nom_ + " link set lo up");
        commande("ip netns exec " + nom_ + " tc qdisc add dev lo root tbf rate 8bit burst 1600 limit 100000000");
        origine_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int cible = ::open(("/run/netns/" + nom_).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entre = origine_ >= 0 && cible >= 0 && ::setns(cible, CLONE_NEWNET) == 0;
        if (cible >= 0) ::close(cible);
        if (!entre) {
            defais();
            throw std::runtime_error("impossible d'entrer dans l'espace réseau " + nom_);
        }
    }
    ~BoucleLocaleSaturee() { defais(); }
    BoucleLocaleSaturee(const BoucleLocaleSaturee&) = delete;
    BoucleLocaleSaturee& operator=(const BoucleLocaleSaturee&) = delete;

private:
    // Back to the thread's own namespace, and the new one removed; harmless when half made.
    void defais() {
        if (origine_ >= 0) {
            ::setns(origine_, CLONE_NEWNET);
            ::close(origine_);
            origine_ = -1;
        }
        std::system(("ip netns del " + nom_ + " 2>/dev/null").c_str());
    }

    void commande(const std::string& texte) {
        if (std::system((texte + " 2>&1").c_str()) != 0) {
            defais();
            throw std::runtime_error("échec de « " + texte + " »");
        }
    }

    std::string nom_;
    int origine_ = -1;
};

TEST(RaopFluxAudioSaturation, UnTamponPleinCompteNonPartisSansBloquer) {
    const BoucleLocaleSaturee boucleLocale;
    AuralinTests::BoucleAsio boucle;
    RaopFluxAudio flux(boucle.executeur(), 1, RaopTrames::brutes);
    flux.regleDestination(AdresseUDP("127.0.0.1", 9));
    flux.ouvreAuGroupe(false, 0);

    const AudioBloc bloc{.horodatage = 0, .charge = Octets(1408, 0), .debutDeFlux = false};
    int envois = 0;
    while (flux.envoie(bloc, false, false) && ++envois < 10000) {
    }
    ASSERT_LT(envois, 10000) << "le tampon d'envoi ne s'est jamais rempli";
    const auto numero = flux.prochainNumeroSequence();
    EXPECT_FALSE(flux.envoie(bloc, false, false));

    const auto c = flux.compteurs();
    EXPECT_EQ(c.envoyes, envois);
    EXPECT_EQ(c.nonPartis, 2);
    EXPECT_EQ(c.erreursEnvoi, 0);
    // The number was used and the packet kept for a resend all the same.
    EXPECT_EQ(flux.prochainNumeroSequence(), static_cast<std::uint16_t>(numero + 1));
    EXPECT_EQ(flux.tampon()->paquet(numero).value().size(), 12 + 1412u);
}

} // namespace
