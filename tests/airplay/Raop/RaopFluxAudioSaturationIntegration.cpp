#include "airplay/Raop/RaopFluxAudio.hpp"

#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/CommandeShell.hpp"
#include "tests/commun/PairEnEspace.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace AuralinAirPlay;

namespace {

// A network namespace of its own (outils/pair-espace.sh) whose loopback lets 8 bits a second through, so that
// datagrams pile up in the interface's queue, charged to the socket that sent them, until its send buffer is
// full. The calling thread is in it while the object lives. Needs root.
class BoucleLocaleSaturee {
public:
    BoucleLocaleSaturee() : espace_("pair-espace.sh") {
        std::string sortie;
        if (!AuralinTests::executeShell(
                "tc qdisc add dev lo root tbf rate 8bit burst 1600 limit 100000000 2>&1", sortie))
            throw std::runtime_error("tc ne bride pas la boucle locale : " + sortie);
    }

private:
    AuralinTests::PairEnEspace espace_;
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
