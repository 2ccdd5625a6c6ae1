// The library's initial values and default arguments, type by type, in one place.

#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "airplay/Transport/ConnexionTCP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"
#include "airplay/Rtsp/RequeteRTSP.hpp"
#include "airplay/Transport/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"
#include "airplay/Groupe/GroupeCompteursPompe.hpp"
#include "airplay/Decouverte/Decouverte.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <cstdint>
#include <thread>
#include <type_traits>
#include <utility>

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
    // No reason was given, so "OK" is what a status of 200 gets by itself.
    EXPECT_EQ(reponse.raison, "OK");
    EXPECT_EQ(reponse.protocole, "RTSP/1.0");

    // 40 bytes are longer than both limits tried. With 32 or fewer, each call would show all the
    // bytes and the default limit could not be recognised.
    const Octets long_(40, 0xAB);
    EXPECT_EQ(hexAbrege(long_), hexAbrege(long_, 32));
    EXPECT_NE(hexAbrege(long_), hexAbrege(long_, 33));
}

TEST(ValeursParDefaut, SocketUDPEphemereEnIPv4) {
    asio::io_context io;
    SocketUDP socket(io.get_executor());
    EXPECT_EQ(socket.famille(), SocketUDP::Famille::ipv4);
    // The io_context never runs, so the socket must already be bound when its constructor returns,
    // on a free port chosen by the system.
    EXPECT_NE(socket.portLocal(), 0);
}

TEST(ValeursParDefaut, AppairageEtAudio) {
    EXPECT_EQ(AppairageTransitoire::delaiParDefaut, 10s);

    // A new producer marks its first block as the start of a stream, and only that one.
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, AudioEncodage::pcm, 0);
    std::vector<bool> debuts;
    // Room for two blocks of 352 stereo frames, or 1408 samples. encode() is given the number of
    // frames, 704, not the number of samples.
    const std::vector<float> silence(2 * 352 * 2, 0.0F);
    EXPECT_EQ(producteur.encode(silence.data(), 352 * 2, [&](const AudioBloc& b) { debuts.push_back(b.debutDeFlux); }),
              std::nullopt);
    // Comparing the whole list also proves that exactly two blocks came out.
    EXPECT_EQ(debuts, (std::vector<bool>{true, false}));
}

TEST(ValeursParDefaut, HorlogeCommune) {
    const HorlogeCommune horloge;
    EXPECT_EQ(horloge.latence(), 66150u);
    // The number above pins the value itself; this line shows that a new clock takes it from the
    // constant.
    EXPECT_EQ(horloge.latence(), HorlogeCommune::latenceParDefaut);
    EXPECT_EQ(horloge.rtpOrigine(), 0u);

    // Instant arguments default to now, read at each call rather than once.
    const auto joue = horloge.rtpJoue();
    const auto envoye = horloge.rtpAEnvoyer();
    const auto synchro = horloge.synchro(true);
    // If a default instant were fixed once, the second readings would equal the first and the
    // differences below would be 0. Differences are used so that an RTP time that wraps in between
    // does not matter.
    std::this_thread::sleep_for(50ms);
    EXPECT_GT(horloge.rtpJoue() - joue, 0u);
    EXPECT_GT(horloge.rtpAEnvoyer() - envoye, 0u);
    EXPECT_GT(horloge.synchro(true).rtpJoue - synchro.rtpJoue, 0u);
}

TEST(ValeursParDefaut, ServicesDHorloge) {
    asio::io_context io;
    auto socket = std::make_shared<SocketUDP>(io.get_executor());
    auto horloge = std::make_shared<HorlogeCommune>();

    // Nothing is started and the io_context never runs, so the reports below show the initial
    // state alone.
    const auto emetteur = HorlogeEmetteurSynchro::cree(io.get_executor(), socket, AdresseUDP("127.0.0.1", 9), horloge);
    EXPECT_FALSE(emetteur->estActif());
    const auto synchro = emetteur->bilan();
    EXPECT_EQ(synchro.envoyes + synchro.nonPartis + synchro.erreurs, 0);
    EXPECT_EQ(synchro.dernier, std::nullopt);
    EXPECT_EQ(synchro.derniereErreur, std::nullopt);

    const auto serveur = HorlogeServeurTemps::cree(io.get_executor(), socket, horloge);
    EXPECT_FALSE(serveur->estActif());
    const auto temps = serveur->bilan();
    // The counters are checked as one sum, so a counter added to the report is covered only if it
    // is added here too.
    EXPECT_EQ(temps.requetes + temps.ignorees + temps.reponsesNonParties + temps.erreursEnvoi + temps.horsSources, 0);
    EXPECT_TRUE(temps.sources.empty());

    const HorlogeSuiviDemandesTemps suivi;
    EXPECT_EQ(suivi.instantSetup(), std::nullopt);
    // commence() was not called, so there is no host to look up: the count is 0 and the instants
    // are absent, with no error.
    EXPECT_EQ(suivi.demandes(temps), 0);
    EXPECT_EQ(suivi.derniere(temps), std::nullopt);
    EXPECT_EQ(suivi.premiereApresSetup(temps), std::nullopt);

    const HorlogeTamponRetransmission tampon("127.0.0.1", io.get_executor());
    EXPECT_EQ(tampon.ecrits(), 0u);
    EXPECT_EQ(tampon.refuses(), 0);
    // Number 0 is the telling one: an empty slot must not pass for a stored packet 0.
    EXPECT_EQ(tampon.paquet(0), std::nullopt);
}

// Counters of network events count whatever a flood brings, without overflowing: 64 bits.
template <typename... Compteurs> constexpr bool sur64Bits = (std::is_same_v<Compteurs, std::int64_t> && ...);
// These checks run at compile time, so narrowing a counter breaks the build. is_same_v wants
// std::int64_t itself: another type of the same width is refused too.
static_assert(sur64Bits<decltype(HorlogeBilanTemps::requetes), decltype(HorlogeBilanTemps::ignorees),
                        decltype(HorlogeBilanTemps::reponsesNonParties), decltype(HorlogeBilanTemps::erreursEnvoi),
                        decltype(HorlogeBilanTemps::horsSources), decltype(HorlogeSourceTemps::requetes)>);
static_assert(sur64Bits<decltype(HorlogeBilanSynchro::envoyes), decltype(HorlogeBilanSynchro::nonPartis),
                        decltype(HorlogeBilanSynchro::erreurs)>);
// declval lets decltype name the return types without building an object or making a call. The
// methods must return the counter by value, as a reference would be a different type. The empty
// braces stand for an empty report.
static_assert(sur64Bits<decltype(HorlogeBilanRetransmission::absents), decltype(HorlogeBilanRetransmission::nonPartis),
                        decltype(HorlogeBilanRetransmission::echecs),
                        decltype(std::declval<HorlogeTamponRetransmission>().refuses()),
                        decltype(std::declval<HorlogeTamponRetransmission>().demandesEtrangeres()),
                        decltype(std::declval<HorlogeSuiviDemandesTemps>().demandes({}))>);

TEST(ValeursParDefaut, CompteursDuGroupe) {
    const GroupeCompteursPompe pompe;
    EXPECT_EQ(pompe.format, std::nullopt);
    EXPECT_EQ(pompe.depuisDemarre, Auralin::Duree::zero());
    EXPECT_EQ(pompe.retardMax, Auralin::Duree::zero());
    // The values of a braced list must share one type, so this loop also stops compiling if one of
    // these counters gets a type of its own.
    for (const auto compte :
         {pompe.imagesEcrites, pompe.imagesLues, pompe.imagesEnAttente, pompe.blocsDeSilence,
          pompe.imagesDeSilence, pompe.imagesSautees, pompe.imagesAjoutees, pompe.imagesRetirees,
          pompe.imagesPerdues, pompe.blocsRemis, pompe.blocsEnRetard, pompe.producteurs, pompe.recalages,
          pompe.erreurs}) {
        EXPECT_EQ(compte, 0);
    }
    EXPECT_EQ(pompe.derniereErreur, std::nullopt);

    const GroupeCompteursEnceinte enceinte;
    EXPECT_EQ(enceinte.appareils, 0);
    EXPECT_EQ(enceinte.paquetsEnvoyes, 0);
    // No value, rather than zero, keeps a speaker that has not asked for the time apart from one
    // that has just done so.
    EXPECT_EQ(enceinte.ageDerniereDemandeDeTemps, std::nullopt);
}

TEST(ValeursParDefaut, Decouverte) {
    // The values are written out instead of being taken from the constants, so changing one of
    // them has to be confirmed here. Durations compare by length, whatever unit each constant is
    // declared in.
    EXPECT_EQ(Decouverte::delaiRechercheParDefaut, 10s);
    EXPECT_EQ(Decouverte::dureeReleveParDefaut, 3s);
    EXPECT_EQ(Decouverte::relancesAutomatiques, 3);
    EXPECT_EQ(Decouverte::delaiRelance, 10s);
    EXPECT_EQ(Decouverte::essaisResolution, 3);
    EXPECT_EQ(Decouverte::delaiResolution, 3s);
    EXPECT_EQ(Decouverte::delaiInfo, 3s);
}

} // namespace
