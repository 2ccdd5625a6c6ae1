// The library's initial values and default arguments, type by type, in one place.

#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Commun/ClientRTSP.hpp"
#include "airplay/Commun/ConnexionTCP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Commun/ReponseRTSP.hpp"
#include "airplay/Commun/RequeteRTSP.hpp"
#include "airplay/Commun/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <thread>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

TEST(ValeursParDefaut, TransportEtRTSP) {
    EXPECT_EQ(ConnexionTCP::delaiParDefaut, 5s);
    EXPECT_EQ(ClientRTSP::delaiParDefaut, 5s);
    EXPECT_EQ(ClientRTSP::agentParDefaut, "AirPlay/550.10");

    const RequeteRTSP requete("OPTIONS", "*");
    EXPECT_EQ(requete.protocole, "RTSP/1.0");
    EXPECT_TRUE(requete.numerotee);
    const ReponseRTSP reponse(200);
    EXPECT_EQ(reponse.raison, "OK");
    EXPECT_EQ(reponse.protocole, "RTSP/1.0");

    const Octets long_(40, 0xAB);
    EXPECT_EQ(hexAbrege(long_), hexAbrege(long_, 32));
    EXPECT_NE(hexAbrege(long_), hexAbrege(long_, 33));
}

TEST(ValeursParDefaut, SocketUDPEphemereEnIPv4) {
    asio::io_context io;
    SocketUDP socket(io.get_executor());
    EXPECT_EQ(socket.famille(), SocketUDP::Famille::ipv4);
    EXPECT_NE(socket.portLocal(), 0);
}

TEST(ValeursParDefaut, AppairageEtAudio) {
    EXPECT_EQ(AppairageTransitoire::delaiParDefaut, 10s);

    // A new producer marks its first block as the start of a stream, and only that one.
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, AudioEncodage::pcm, 0);
    std::vector<bool> debuts;
    const std::vector<float> silence(2 * 352 * 2, 0.0F);
    EXPECT_EQ(producteur.encode(silence.data(), 352 * 2, [&](const AudioBloc& b) { debuts.push_back(b.debutDeFlux); }),
              std::nullopt);
    EXPECT_EQ(debuts, (std::vector<bool>{true, false}));
}

TEST(ValeursParDefaut, HorlogeCommune) {
    const HorlogeCommune horloge;
    EXPECT_EQ(horloge.latence(), 66150u);
    EXPECT_EQ(horloge.latence(), HorlogeCommune::latenceParDefaut);
    EXPECT_EQ(horloge.rtpOrigine(), 0u);

    // Instant arguments default to now, read at each call rather than once.
    const auto joue = horloge.rtpJoue();
    const auto envoye = horloge.rtpAEnvoyer();
    const auto synchro = horloge.synchro(true);
    std::this_thread::sleep_for(50ms);
    EXPECT_GT(horloge.rtpJoue() - joue, 0u);
    EXPECT_GT(horloge.rtpAEnvoyer() - envoye, 0u);
    EXPECT_GT(horloge.synchro(true).rtpJoue - synchro.rtpJoue, 0u);
}

TEST(ValeursParDefaut, ServicesDHorloge) {
    asio::io_context io;
    auto socket = std::make_shared<SocketUDP>(io.get_executor());
    auto horloge = std::make_shared<HorlogeCommune>();

    const auto emetteur = HorlogeEmetteurSynchro::cree(io.get_executor(), socket, AdresseUDP("127.0.0.1", 9), horloge);
    EXPECT_FALSE(emetteur->estActif());
    const auto synchro = emetteur->bilan();
    EXPECT_EQ(synchro.envoyes + synchro.nonPartis + synchro.erreurs, 0);
    EXPECT_EQ(synchro.dernier, std::nullopt);
    EXPECT_EQ(synchro.derniereErreur, std::nullopt);

    const auto serveur = HorlogeServeurTemps::cree(io.get_executor(), socket, horloge);
    EXPECT_FALSE(serveur->estActif());
    const auto temps = serveur->bilan();
    EXPECT_EQ(temps.requetes + temps.ignorees + temps.reponsesNonParties + temps.erreursEnvoi + temps.horsSources, 0);
    EXPECT_TRUE(temps.sources.empty());

    const HorlogeSuiviDemandesTemps suivi;
    EXPECT_EQ(suivi.instantSetup(), std::nullopt);
    EXPECT_EQ(suivi.demandes(temps), 0);
    EXPECT_EQ(suivi.derniere(temps), std::nullopt);
    EXPECT_EQ(suivi.premiereApresSetup(temps), std::nullopt);

    const HorlogeTamponRetransmission tampon("127.0.0.1");
    EXPECT_EQ(tampon.ecrits(), 0u);
    EXPECT_EQ(tampon.refuses(), 0);
    EXPECT_EQ(tampon.paquet(0), std::nullopt);
}

} // namespace
