// The sealed audio stream against a loopback peer that opens its packets: admission of engine and session
// blocks, the minimum timestamp in signed 32-bit order, the marker, the counters, the sequence wrap, and
// failures logged once.

#include "airplay/Session/SessionFluxAudio.hpp"
#include "airplay/Audio/AudioDechiffreurPaquets.hpp"
#include "tests/commun/PairUDP.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <cstdint>
#include <string>
#include <thread>

using namespace AuralinAirPlay;

namespace {

constexpr std::uint32_t ssrc = 0x1234ABCD;

AudioBloc bloc(std::uint32_t horodatage, bool debutDeFlux = false) {
    return AudioBloc{.horodatage = horodatage, .charge = Octets(1408, 0x5A), .debutDeFlux = debutDeFlux};
}

class SessionFluxAudioTest : public testing::Test {
protected:
    // The stream addressed to the peer, which opens what it receives.
    void adresse() { flux.adresse(AdresseUDP("127.0.0.1", enceinte.port())); }

    std::optional<AudioPaquetLu> recu() {
        const auto datagramme = enceinte.recois(std::chrono::seconds(2));
        if (!datagramme) return std::nullopt;
        return AudioDechiffreurPaquets(flux.cle()).ouvre(*datagramme);
    }
    bool rienRecu() { return !enceinte.recois(std::chrono::milliseconds(50)); }

    asio::io_context io;
    SessionFluxAudio flux{io.get_executor(), ssrc};
    AuralinTests::PairUDP enceinte;
};

TEST_F(SessionFluxAudioTest, LesBlocsDuMoteurAttendentLOuvertureCeuxDeLaSessionLaDestination) {
    EXPECT_FALSE(flux.envoie(bloc(100), false));
    EXPECT_FALSE(flux.envoie(bloc(100), true));
    EXPECT_EQ(flux.compteurs().ignores, 2);

    adresse();
    EXPECT_FALSE(flux.envoie(bloc(100), false));
    EXPECT_TRUE(flux.envoie(bloc(200), true));
    const auto silence = recu();
    ASSERT_TRUE(silence);
    EXPECT_EQ(silence->enTete.horodatage, 200u);
    EXPECT_EQ(silence->enTete.ssrc, ssrc);
    EXPECT_EQ(silence->audio, bloc(200).charge);
    EXPECT_TRUE(rienRecu());

    const auto c = flux.compteurs();
    EXPECT_EQ(c.ignores, 3);
    EXPECT_EQ(c.envoyes, 1);
    EXPECT_EQ(c.silences, 1);
    // Session blocks are not the engine's stream: no instants, no bytes.
    EXPECT_FALSE(c.premierEnvoi);
    EXPECT_FALSE(c.dernierEnvoi);
    EXPECT_EQ(c.octets, 0);
    // Nothing refused was stored for retransmission.
    EXPECT_EQ(flux.tampon()->ecrits(), 1u);
}

TEST_F(SessionFluxAudioTest, LeMinimumSeCompareEnOrdreSigneSur32BitsEtSEfface) {
    struct Cas {
        std::uint32_t minimum;
        std::uint32_t horodatage;
        bool admis;
    };
    const Cas table[] = {
        {1000, 648, false},
        {1000, 1000, true},
        {1000, 0x80000000u + 1000, false}, // 2^31 ahead reads as behind
        {1000, 0x80000000u + 999, true},
        {0xFFFFFF00u, 80, true}, // across the wrap
        {0xFFFFFF00u, 0xFFFFFEFFu, false},
        {80, 0xFFFFFF00u, false},
    };
    adresse();
    for (const auto& cas : table) {
        SCOPED_TRACE(std::to_string(cas.minimum) + " / " + std::to_string(cas.horodatage));
        flux.ouvre(cas.minimum);
        EXPECT_EQ(flux.envoie(bloc(cas.horodatage), false), cas.admis);
        if (cas.admis) {
            EXPECT_TRUE(recu());
        }
    }

    // The first block admitted lets every later one through, whatever its timestamp.
    flux.ouvre(1000);
    EXPECT_FALSE(flux.envoie(bloc(648), false));
    EXPECT_TRUE(flux.envoie(bloc(1000), false));
    EXPECT_TRUE(flux.envoie(bloc(996), false));
    // Session blocks never look at the minimum and never clear it.
    flux.ouvre(5000);
    EXPECT_TRUE(flux.envoie(bloc(10), true));
    EXPECT_FALSE(flux.envoie(bloc(4648), false));
}

TEST_F(SessionFluxAudioTest, MarqueurAuPremierPaquetAuDebutDeFluxEtApresLaReprise) {
    adresse();
    flux.ouvre(0);
    const bool attendus[] = {true, false, true, false, true, false};
    EXPECT_TRUE(flux.envoie(bloc(0), false)); // the stream's first packet
    EXPECT_TRUE(flux.envoie(bloc(352), false));
    EXPECT_TRUE(flux.envoie(bloc(704, true), false)); // the block starts a stream
    EXPECT_TRUE(flux.envoie(bloc(1056), false));
    const auto arret = flux.suspend();
    EXPECT_EQ(arret.dernierHorodatage, 1056u);
    EXPECT_FALSE(flux.envoie(bloc(1408), false));
    flux.reprend();
    EXPECT_EQ(flux.prochainNumeroSequence(), arret.prochainNumeroSequence);
    EXPECT_TRUE(flux.envoie(bloc(9000), false));
    EXPECT_TRUE(flux.envoie(bloc(9352), false));

    std::uint16_t numero = static_cast<std::uint16_t>(arret.prochainNumeroSequence - 4);
    for (const bool marqueur : attendus) {
        const auto paquet = recu();
        ASSERT_TRUE(paquet);
        EXPECT_EQ(paquet->enTete.marqueur, marqueur) << paquet->enTete.horodatage;
        EXPECT_EQ(paquet->enTete.numeroSequence, numero++);
    }
    // The pause is no gap between packets: each side of it had one gap of its own at most.
    const auto c = flux.compteurs();
    EXPECT_EQ(c.envoyes, 6);
    EXPECT_EQ(c.ignores, 1);
    EXPECT_EQ(c.octets, 6 * (12 + 1408 + 16 + 8));
    EXPECT_TRUE(c.premierEnvoi && c.dernierEnvoi && *c.dernierEnvoi > *c.premierEnvoi);
    EXPECT_LT(c.ecartMax, *c.dernierEnvoi - *c.premierEnvoi);
}

TEST_F(SessionFluxAudioTest, LeNumeroDeSequenceRevientAZeroLeCompteurContinue) {
    adresse();
    const std::uint16_t depart = flux.prochainNumeroSequence();
    const std::uint32_t jusquAZero = 65536u - depart;
    const AudioBloc court{.horodatage = 0, .charge = Octets(4, 1), .debutDeFlux = false};
    for (std::uint32_t i = 0; i < jusquAZero; ++i)
        flux.envoie(court, true);
    EXPECT_EQ(flux.prochainNumeroSequence(), 0);
    EXPECT_TRUE(flux.envoie(court, true));
    const auto garde = flux.tampon()->paquet(0);
    ASSERT_TRUE(garde);
    const auto paquet = AudioDechiffreurPaquets(flux.cle()).ouvre(*garde);
    EXPECT_EQ(paquet.enTete.numeroSequence, 0);
    EXPECT_EQ(paquet.compteurNonce, jusquAZero);
}

TEST_F(SessionFluxAudioTest, SeulLePremierEchecEstJournalise) {
    adresse();
    flux.ouvre(0);
    EXPECT_TRUE(flux.envoie(bloc(0), false));
    flux.ferme();
    AuralinTests::CaptureJournal journal;
    EXPECT_FALSE(flux.envoie(bloc(352), false));
    EXPECT_FALSE(flux.envoie(bloc(704), true));
    const auto texte = journal.texte();

    const auto c = flux.compteurs();
    EXPECT_EQ(c.erreursEnvoi, 2);
    EXPECT_EQ(c.derniereErreur, ErreurAirPlay::connexionPerdue());
    EXPECT_EQ(c.envoyes, 1);
    const std::string ligne = "[audio] envoi d'un paquet en échec : ";
    const auto position = texte.find(ligne);
    EXPECT_NE(position, std::string::npos) << texte;
    EXPECT_EQ(texte.find(ligne, position + 1), std::string::npos) << texte;
    // The packets that could not leave are still kept: the speaker may ask for them.
    EXPECT_EQ(flux.tampon()->ecrits(), 3u);
}

// The pump and the silence sender send from their own threads while the session moves the stream: every
// block is accounted for once, and sequence numbers are never given twice.
TEST_F(SessionFluxAudioTest, LaPompeEtLeSilenceEnvoientEnMemeTemps) {
    adresse();
    flux.ouvre(0);
    constexpr int parFil = 2000;
    const AudioBloc court{.horodatage = 0, .charge = Octets(8, 3), .debutDeFlux = false};
    const std::uint16_t depart = flux.prochainNumeroSequence();
    std::thread pompe([&] {
        for (int i = 0; i < parFil; ++i)
            flux.envoie(court, false);
    });
    std::thread silence([&] {
        for (int i = 0; i < parFil; ++i)
            flux.envoie(court, true);
    });
    for (int i = 0; i < 200; ++i) {
        flux.suspend();
        flux.reprend();
        (void)flux.compteurs();
    }
    pompe.join();
    silence.join();

    const auto c = flux.compteurs();
    EXPECT_EQ(c.envoyes + c.nonPartis + c.erreursEnvoi + c.ignores, 2 * parFil);
    EXPECT_LE(c.silences, parFil);
    const auto scelles = static_cast<std::uint16_t>(flux.prochainNumeroSequence() - depart);
    EXPECT_EQ(scelles, 2 * parFil - c.ignores);
    EXPECT_EQ(flux.tampon()->ecrits(), static_cast<std::uint64_t>(scelles));
}

} // namespace
