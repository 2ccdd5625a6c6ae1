// The session's control port as a speaker and a stranger use it: the speaker's resend request is answered
// from the packets sent, back to where it came from; the same request from another host and bytes that are
// no request are counted as unknown and change nothing.

#include "tests/airplay/Raop/BancSession.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"
#include "tests/airplay/Raop/InjecteurUDP.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include "fondation/Sommeil.hpp"

#include <asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;

namespace {

// The sender's control port, as its SETUP told the speaker.
std::uint16_t portControleEmetteur(const EnceinteFactice& enceinte) {
    for (const auto& requete : enceinte.requetes()) {
        if (requete.methode != "SETUP") continue;
        const auto transport = requete.entete("Transport").value_or("");
        const auto debut = transport.find("control_port=");
        if (debut == std::string::npos) break;
        return static_cast<std::uint16_t>(std::stoi(transport.substr(debut + 13)));
    }
    ADD_FAILURE() << "pas de control_port dans le SETUP";
    return 0;
}

TEST(RaopSessionControleTest, leRenvoiServiLEnceinteEtLesDatagrammesEtrangersSontComptes) {
    BancSession banc(RaopReglages(RaopTrames::brutes));
    EnregistreurUDP udp(banc.temps.executeur());
    banc.enceinte.regle("SETUP", BancSession::Consigne::reponse()
                                     .avecEntete("Transport", udp.transport())
                                     .avecEntete("Session", "1A2B"));
    // The speaker's own control socket, which reads the answers; a stranger on another loopback host.
    asio::ip::udp::socket enceinte(banc.temps.executeur(),
                                   asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    InjecteurUDP etranger(banc.temps.executeur(), "127.0.0.2");
    InjecteurUDP bavard(banc.temps.executeur());

    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        const auto controle = portControleEmetteur(banc.enceinte);
        // Past the stream's lead-in, which goes out before the first block.
        const auto depart = banc.horloge->rtpAEnvoyer() + 9 * 352;
        for (std::uint32_t i = 0; i < 3; ++i) {
            Octets pcm(1408, static_cast<std::uint8_t>(i + 1));
            banc.session->envoie(AudioBloc{.horodatage = depart + i * 352, .charge = pcm, .debutDeFlux = i == 0});
        }
        while (udp.datagrammes(EnregistreurUDP::Canal::audio).size() < 9 + 3)
            co_await Auralin::dors(1ms);
        const auto envoyes = udp.datagrammes(EnregistreurUDP::Canal::audio);
        const auto premier = envoyes[0].mot16(2);

        bavard.envoie(Octets{0x01, 0x02, 0x03}, controle);
        etranger.envoie(InjecteurUDP::demandeRetransmission(1, premier, 2), controle);
        const auto demande = InjecteurUDP::demandeRetransmission(2, premier, 2);
        enceinte.send_to(asio::buffer(demande), asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), controle));

        RaopBilan bilan;
        for (int essai = 0; essai < 100; ++essai) {
            bilan = co_await banc.session->bilan();
            if (bilan.controle.demandes + bilan.controle.inconnus == 3 && enceinte.available() > 0) break;
            co_await Auralin::dors(1ms);
        }
        EXPECT_EQ(bilan.controle.demandes, 1);
        EXPECT_EQ(bilan.controle.paquetsRenvoyes, 2);
        EXPECT_EQ(bilan.controle.paquetsAbsents, 0);
        EXPECT_EQ(bilan.controle.inconnus, 2);

        // Each answer is the packet as first sent, behind 0x80 0xD6 and a sequence number of its own.
        for (std::size_t i = 0; i < 2; ++i) {
            if (enceinte.available() == 0) {
                ADD_FAILURE() << "renvoi " << i << " absent";
                break;
            }
            std::array<std::uint8_t, 2048> tampon{};
            asio::ip::udp::endpoint de;
            asio::error_code erreur;
            const auto taille = enceinte.receive_from(asio::buffer(tampon), de, 0, erreur);
            const auto& original = envoyes[i].donnee;
            EXPECT_FALSE(erreur) << erreur.message();
            EXPECT_EQ(taille, original.size() + 4);
            if (erreur || taille != original.size() + 4) continue;
            EXPECT_EQ(tampon[0], 0x80);
            EXPECT_EQ(tampon[1], 0xD6);
            EXPECT_TRUE(std::equal(original.begin(), original.end(), tampon.begin() + 4)) << i;
        }
        EXPECT_EQ(enceinte.available(), 0u) << "rien pour l'étranger, rien de plus pour l'enceinte";
    }());
    asio::error_code ignoree;
    enceinte.close(ignoree);
}

// A flood of foreign datagrams is counted whole but logged at most once a second, each line saying how many
// went unlogged before it.
TEST(RaopSessionControleTest, UnDelugeDeDatagrammesEtrangersNeRemplitPasLeJournal) {
    BancSession banc;
    InjecteurUDP etranger(banc.temps.executeur(), "127.0.0.2");
    AuralinTests::CaptureJournal journal;
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        const auto controle = portControleEmetteur(banc.enceinte);
        const auto attendsInconnus = [&](std::int64_t n) -> asio::awaitable<void> {
            for (int essai = 0; essai < 500; ++essai) {
                const auto bilan = co_await banc.session->bilan();
                if (bilan.controle.inconnus >= n) co_return;
                co_await Auralin::dors(1ms);
            }
            ADD_FAILURE() << n << " datagrammes inconnus attendus";
        };
        for (int i = 0; i < 200; ++i)
            etranger.envoie(Octets{0x80, 0x01, static_cast<std::uint8_t>(i)}, controle);
        co_await attendsInconnus(200);
        co_await Auralin::dors(1s);
        etranger.envoie(Octets{0x80, 0x02}, controle);
        co_await attendsInconnus(201);
    }());
    const auto texte = journal.texte();
    std::size_t lignes = 0;
    for (auto position = texte.find("qui n'est pas une demande de retransmission"); position != std::string::npos;
         position = texte.find("qui n'est pas une demande de retransmission", position + 1))
        ++lignes;
    EXPECT_EQ(lignes, 2u) << texte;
    EXPECT_NE(texte.find("datagramme de contrôle n°1 qui n'est pas"), std::string::npos) << texte;
    // The burst's count is said when its second ends, before the next datagram's record, which then owes none.
    const auto bilan = texte.find("[raop] salon (127.0.0.1) : datagrammes de contrôle qui ne sont pas des "
                                  "demandes de retransmission : 199 précédente(s) non journalisée(s)");
    const auto derniere = texte.find("datagramme de contrôle n°201 qui n'est pas");
    EXPECT_NE(bilan, std::string::npos) << texte;
    EXPECT_GT(derniere, bilan) << texte;
    EXPECT_EQ(texte.find("précédente(s)", derniere), std::string::npos) << texte;
}

} // namespace
