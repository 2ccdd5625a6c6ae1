/*
 * Checks a store of sent packets that replays them when a speaker asks: which numbers come back
 * and in what order, with which bytes, and what is counted or logged. garde() puts a packet in the
 * slot given by its number modulo 1024; traite() reads a request, looks up each number and passes
 * the replies to a callback. The tests give it a callback that records them, so no socket is
 * involved. The limits on log records run on virtual time, which moves only when a test advances
 * it.
 */
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

using namespace AuralinAirPlay;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const AdresseUDP enceinte("127.0.0.1", 6001);

// A packet whose bytes say which sequence number it was stored under.
Octets paquetNumero(std::uint16_t numero, std::size_t taille = 16) {
    // All bytes take the low half of the number, then the first takes the high half: 1024, or
    // 0x0400, gives 0x04 followed by zeros. The size must be at least 1, as p[0] is written, and
    // from 2 bytes on no two numbers share the same content.
    Octets p(taille, static_cast<std::uint8_t>(numero));
    p[0] = static_cast<std::uint8_t>(numero >> 8);
    return p;
}

Octets concatene(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Octets demande(std::uint16_t premier, std::uint16_t nombre, std::uint8_t type = 0xD5) {
    // A request is eight bytes: 0x80, the type, sequence 1, then the first number and the count,
    // both big-endian. demande(1000, 50) ends with 03 E8 00 32.
    Octets d{0x80, type, 0x00, 0x01};
    ajoute(d, premier, OrdreOctets::grosBoutiste);
    ajoute(d, nombre, OrdreOctets::grosBoutiste);
    return d;
}

// Keeps the replies and their addresses instead of sending them. The callback holds a pointer to
// this object, which must outlive it. The bytes are copied because a view does not own them, and
// returning true reports the packet as sent.
struct Envois {
    std::vector<Octets> reponses;
    std::vector<AdresseUDP> destinataires;
    HorlogeTamponRetransmission::Envoi envoi() {
        return [this](OctetsVue reponse, const AdresseUDP& vers) {
            reponses.emplace_back(reponse.begin(), reponse.end());
            destinataires.push_back(vers);
            return true;
        };
    }
};

struct Fixture : testing::Test {
    AuralinTests::TempsVirtuel temps{AuralinTests::TempsVirtuel::Dehors::aucun};
    // Held by pointer so that a test can destroy the store early and see what it logs then.
    // Declared after temps, it is also destroyed before the clock whose executor it uses.
    std::unique_ptr<HorlogeTamponRetransmission> tampon =
        std::make_unique<HorlogeTamponRetransmission>("127.0.0.1", temps.executeur());
    Envois envois;

    void gardeDe(std::uint32_t premier, std::uint32_t dernier) {
        // The counter is wider than a packet number so that a range can cross the wrap: 65536 is
        // stored as 0. A 16-bit counter could never go past a last value of 65535.
        for (std::uint32_t n = premier; n <= dernier; ++n) {
            const auto numero = static_cast<std::uint16_t>(n);
            ASSERT_TRUE(tampon->garde(paquetNumero(numero), numero));
        }
    }
    std::optional<HorlogeBilanRetransmission> traite(const Octets& datagramme, const AdresseUDP& de = enceinte) {
        return tampon->traite(datagramme, de, envois.envoi());
    }
};

using HorlogeTamponRetransmission_ = Fixture;

TEST_F(HorlogeTamponRetransmission_, GardeLesPaquetsDeUnA1532Octets) {
    EXPECT_TRUE(tampon->garde(Octets(1532, 7), 1));
    // One byte over the limit, or no byte at all, is refused. A refusal has its own counter, adds
    // nothing to ecrits() and leaves no packet under that number.
    EXPECT_FALSE(tampon->garde(Octets(1533, 7), 2));
    EXPECT_FALSE(tampon->garde(Octets{}, 3));
    EXPECT_EQ(tampon->refuses(), 2);
    EXPECT_EQ(tampon->ecrits(), 1u);
    EXPECT_EQ(tampon->paquet(1), Octets(1532, 7));
    EXPECT_EQ(tampon->paquet(2), std::nullopt);
}

TEST_F(HorlogeTamponRetransmission_, LaReponseEstLePrefixeSuiviDuPaquetIntact) {
    Octets paquet(100);
    // Bytes 0 to 99 are all different, so a shifted, cut or altered packet would show in the
    // reply.
    std::iota(paquet.begin(), paquet.end(), std::uint8_t{0});
    ASSERT_TRUE(tampon->garde(paquet, 0x1234));
    const auto bilan = traite(demande(0x1234, 1));
    ASSERT_TRUE(bilan);
    // The four-byte prefix is 0x80, 0xD6 and the packet's number, big-endian, so the speaker can
    // tell which packet it is given.
    EXPECT_THAT(envois.reponses, ElementsAre(concatene({0x80, 0xD6, 0x12, 0x34}, paquet)));
    EXPECT_THAT(envois.destinataires, ElementsAre(enceinte));
}

TEST_F(HorlogeTamponRetransmission_, NeRenvoieQueLesMillePlusRecentsDansLOrdreDeLaDemande) {
    // 1100 packets are stored, so the last 1000 are 100 to 1099 and 100 is the oldest that may
    // still be sent.
    gardeDe(0, 1099);
    struct Cas {
        std::uint16_t premier, nombre;
        std::vector<std::uint16_t> renvoyes;
        int absents;
    };
    std::vector<std::uint16_t> de1000a1049(50);
    std::iota(de1000a1049.begin(), de1000a1049.end(), std::uint16_t{1000});
    // In the third case 1100 and 1101 have not been stored yet, hence 2 absent. A count of zero is
    // still a valid request: it gives an empty report, not nullopt.
    const Cas cas[] = {
        // 1024 to 1049 sit in slots 0 to 25.
        {1000, 50, de1000a1049, 0},
        // 95 to 99 still sit in their slots but are older than the last 1000 packets.
        {95, 10, {100, 101, 102, 103, 104}, 5},
        {1099, 3, {1099}, 2},
        {500, 0, {}, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.premier);
        const auto bilan = traite(demande(c.premier, c.nombre));
        ASSERT_TRUE(bilan);
        EXPECT_EQ(bilan->renvoyes, c.renvoyes);
        EXPECT_EQ(bilan->absents, c.absents);
        EXPECT_EQ(bilan->demande, (HorlogeDemandeRetransmission{1, c.premier, c.nombre}));
    }
    // Each answer carries the packet of its own number, not an older one of the same slot.
    EXPECT_EQ(tampon->paquet(1024), paquetNumero(1024));
}

TEST_F(HorlogeTamponRetransmission_, TraverseLeRepliDe65535A0) {
    // 65536 and 65537 are stored as 0 and 1, so the request for four numbers from 65534 has to
    // wrap to find them.
    gardeDe(65534, 65537);
    const auto bilan = traite(demande(65534, 4));
    ASSERT_TRUE(bilan);
    EXPECT_THAT(bilan->renvoyes, ElementsAre(65534, 65535, 0, 1));
    EXPECT_EQ(envois.reponses.at(2), concatene({0x80, 0xD6, 0x00, 0x00}, paquetNumero(0)));
}

TEST_F(HorlogeTamponRetransmission_, UnEmplacementReutiliseNeRendPasLAutreNumero) {
    gardeDe(1034, 1034); // slot 10
    // 1034 occupies the slot that 10 would use, so the number kept with the packet has to be
    // compared. 10 is then absent, like 11 and 12, whose slots are empty.
    const auto bilan = traite(demande(10, 3));
    ASSERT_TRUE(bilan);
    EXPECT_TRUE(bilan->renvoyes.empty());
    EXPECT_EQ(bilan->absents, 3);
}

TEST_F(HorlogeTamponRetransmission_, LitLesDemandesParLeurType) {
    gardeDe(10, 10);
    // One byte more than a request needs. The whole is accepted, while its first seven bytes are
    // refused below for their length alone, as their type is a valid one.
    const auto neuf = concatene(demande(10, 1, 0x55), {0xFF});
    const std::pair<Octets, bool> cas[] = {
        {demande(10, 1, 0x55), true},
        {demande(10, 1, 0xD5), true},
        {neuf, true},
        {demande(10, 1, 0x56), false},
        {demande(10, 1, 0xD6), false},
        {Octets(neuf.begin(), neuf.begin() + 7), false},
        {Octets{}, false},
    };
    for (const auto& [datagramme, estDemande] : cas) {
        SCOPED_TRACE(hexAbrege(datagramme));
        EXPECT_EQ(traite(datagramme).has_value(), estDemande);
    }
    // Packet 10 went out once for each of the three accepted datagrams; the refused ones sent
    // nothing.
    EXPECT_EQ(envois.reponses.size(), 3u);
}

TEST_F(HorlogeTamponRetransmission_, NeRepondQuALEnceinteServie) {
    gardeDe(0, 99);
    testing::internal::CaptureStderr();
    // The result is nullopt, as for a datagram that is not a request, and the separate counter is
    // what tells the two apart.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(traite(demande(0, 100), AdresseUDP("127.0.0.2", 6001)), std::nullopt);
    const std::string journal = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(envois.reponses.empty());
    EXPECT_EQ(tampon->demandesEtrangeres(), 3);
    // One record says why; a flood adds nothing more.
    EXPECT_THAT(journal, HasSubstr("[retransmission] demande de renvoi de 127.0.0.2:6001 ignorée : seule l'enceinte "
                                   "127.0.0.1 est servie\n"));
    // The search starts again just after the first match: finding nothing means that three refused
    // requests left one record.
    EXPECT_EQ(journal.find("ignorée", journal.find("ignorée") + 1), std::string::npos);
    // Another port of the speaker itself is still the speaker, and so is its address seen by a dual-stack
    // socket.
    EXPECT_TRUE(traite(demande(0, 1), AdresseUDP("127.0.0.1", 40000)));
    EXPECT_TRUE(traite(demande(0, 1), AdresseUDP("::ffff:127.0.0.1", 6001)));
    EXPECT_EQ(tampon->demandesEtrangeres(), 3);
}

// A flood of requests from the speaker itself cannot fill the log: records are limited in time, the first
// always written. The burst's count comes at the end of its interval even when the speaker stops asking,
// once only, and the next burst's when the store goes.
TEST_F(HorlogeTamponRetransmission_, LesEnregistrementsDesDemandesSontLimitesEtLeurCompteDit) {
    gardeDe(0, 9);
    testing::internal::CaptureStderr();
    constexpr int flood = 200;
    for (int i = 0; i < flood; ++i) ASSERT_TRUE(traite(demande(0, 1)));
    const std::string pendant = testing::internal::GetCapturedStderr();
    // Virtual time stands still during the flood, so all 200 requests fall in one interval and one
    // record is written. Each request is answered all the same, as the number of replies shows.
    EXPECT_EQ(std::count(pendant.begin(), pendant.end(), '\n'), 1) << pendant;
    EXPECT_THAT(pendant, HasSubstr("[retransmission] demande n°1 de 127.0.0.1:6001 : à partir de 0, 1 paquet(s) → 1 "
                                   "renvoyé(s), 0 absent(s)\n"));
    EXPECT_EQ(envois.reponses.size(), static_cast<std::size_t>(flood));

    testing::internal::CaptureStderr();
    // Nothing may be said 1 ms before the interval ends. The next advance crosses that end and
    // gives the count: 200 requests less the one written make 199.
    temps.avance(HorlogeTamponRetransmission::intervalleJournal - std::chrono::milliseconds(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    temps.avance(std::chrono::seconds(5));
    const std::string bilan = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(bilan.begin(), bilan.end(), '\n'), 1) << bilan;
    EXPECT_THAT(bilan, HasSubstr("[retransmission] demandes de 127.0.0.1 : 199 précédente(s) non journalisée(s)\n"));

    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(traite(demande(0, 1)));
    // No time has passed since the second burst, so only the store's destruction can write its
    // count, 3 - 1 = 2. It must happen before the capture ends.
    tampon.reset();
    const std::string fin = testing::internal::GetCapturedStderr();
    EXPECT_THAT(fin, HasSubstr("demande n°1 de 127.0.0.1:6001 : à partir de 0, 1 paquet(s)"));
    EXPECT_THAT(fin, testing::EndsWith("[retransmission] demandes de 127.0.0.1 : 2 précédente(s) non "
                                       "journalisée(s)\n"));
}

TEST_F(HorlogeTamponRetransmission_, UneDemandeNObtientQuUnNombreBorneDePaquets) {
    gardeDe(0, 999);
    testing::internal::CaptureStderr();
    const auto bilan = traite(demande(0, 1000));
    const std::string journal = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bilan);
    EXPECT_EQ(bilan->renvoyes.size(), HorlogeTamponRetransmission::maxParDemande);
    EXPECT_EQ(bilan->renvoyes.front(), 0);
    // All 1000 packets are in the store, yet those past the limit count as absent: 1000 - 256 =
    // 744. The log says that the request was limited.
    EXPECT_EQ(bilan->absents, 1000 - HorlogeTamponRetransmission::maxParDemande);
    EXPECT_THAT(journal, HasSubstr("demande n°1 de 127.0.0.1:6001 : à partir de 0, 1000 paquet(s) → 256 renvoyé(s), "
                                   "744 absent(s), limitée à 256 paquets\n"));
}

TEST_F(HorlogeTamponRetransmission_, CompteLesEnvoisRatesEtContinue) {
    gardeDe(0, 3);
    int appel = 0;
    testing::internal::CaptureStderr();
    // Four calls are made, for packets 0 to 3; number 4 was never stored and does not reach the
    // callback. The second call reports a packet that did not leave, the third throws, and neither
    // stops the rest.
    const auto bilan = tampon->traite(demande(0, 5), enceinte, [&](OctetsVue, const AdresseUDP&) {
        switch (appel++) {
        case 1: return false;
        case 2: throw ErreurAirPlay::introuvable();
        default: return true;
        }
    });
    const std::string journal = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bilan);
    EXPECT_EQ(appel, 4);
    // renvoyes lists the packets handed to the callback, including the two that did not get
    // through; nonPartis and echecs have to be read with it.
    EXPECT_THAT(bilan->renvoyes, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(bilan->absents, 1);
    EXPECT_EQ(bilan->nonPartis, 1);
    EXPECT_EQ(bilan->echecs, 1);
    EXPECT_EQ(bilan->derniereErreur, ErreurAirPlay::introuvable());
    EXPECT_THAT(journal, HasSubstr("[retransmission] demande n°1 de 127.0.0.1:6001 : à partir de 0, 5 paquet(s) → 4 "
                                   "renvoyé(s), 1 absent(s), 1 non parti(s) (file d'envoi pleine), 1 envoi(s) en "
                                   "échec\n"));
}

TEST_F(HorlogeTamponRetransmission_, ViderOublieLesPaquetsEtGardeLesCompteurs) {
    gardeDe(0, 9);
    tampon->vide();
    // Emptying the store removes the packets but not the history: 10 were written and still count.
    // A later request is read as usual and finds nothing.
    EXPECT_EQ(tampon->ecrits(), 10u);
    for (std::uint16_t n = 0; n < 10; ++n) EXPECT_EQ(tampon->paquet(n), std::nullopt);
    EXPECT_TRUE(traite(demande(0, 10))->renvoyes.empty());
}

} // namespace
