// Audio through a whole AirPlay 2 session against the test receiver: a known signal, encoded as the session
// announced it, comes back bit-exactly from the packets the receiver opened with the session's key; and the
// session's control reader answers the speaker's resend requests, not those of another host.

#include "BancSession.hpp"
#include "EnceinteDeTest.hpp"

#include "airplay/Audio/AudioDecodeur.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Essais::Banc;

namespace {

constexpr std::int64_t imagesDuSignal = 352 * 20;
const FormatEntree format{.frequence = 44100, .canaux = 2};

std::vector<float> signalConnu() {
    std::vector<float> signal(2 * imagesDuSignal);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * static_cast<float>(std::sin(0.001 * static_cast<double>(i * i % 100'003)));
    return signal;
}

// Opens a session in `encodage`, offers it a block from before the initial FLUSH (refused), plays the known
// signal through it well after that FLUSH (admitted), lets `pendant` run while playing, closes it and gives
// its report.
template <typename Pendant>
SessionBilan joueLeSignal(Banc& banc, RecepteurAirPlay2& recepteur, AudioEncodage encodage,
                          std::uint32_t& premier, Pendant pendant) {
    SessionReglages reglages;
    reglages.encodage = encodage;
    auto session = banc.session(recepteur.port(), reglages);
    const auto signal = signalConnu();
    SessionBilan bilan;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(std::nullopt);
        premier = banc.horloge->rtpAEnvoyer() + 44100;
        EXPECT_FALSE(session->flux().envoie(
            AudioBloc{.horodatage = premier - 10 * 44100, .charge = Octets(1408, 0), .debutDeFlux = true}, false));
        AudioProducteurBlocs producteur(format, encodage, premier);
        EXPECT_FALSE(producteur.encode(signal.data(), imagesDuSignal, [&](const AudioBloc& b) {
            EXPECT_TRUE(session->flux().envoie(b, false));
        }));
        co_await pendant(*session);
        co_await session->ferme();
        bilan = co_await session->bilan();
    }());
    return bilan;
}

asio::awaitable<void> rien(SessionEnceinte&) { co_return; }

TEST(SessionAudioIntegration, LeSignalJoueSortDuRecepteurALIdentique) {
    std::vector<std::int16_t> attendu;
    {
        AudioProducteurBlocs pcm(format, AudioEncodage::pcm, 0);
        AudioDecodeur decodeur(AudioEncodage::pcm, Octets(32, 0));
        const auto signal = signalConnu();
        EXPECT_FALSE(pcm.encode(signal.data(), imagesDuSignal,
                                [&](const AudioBloc& b) { decodeur.decode(b.charge, attendu); }));
    }
    ASSERT_EQ(attendu.size(), 2u * imagesDuSignal);
    for (const auto encodage : {AudioEncodage::pcm, AudioEncodage::alac}) {
        const bool alac = encodage == AudioEncodage::alac;
        SCOPED_TRACE(alac ? "alac" : "pcm");
        Banc banc;
        RecepteurAirPlay2 recepteur;
        std::uint32_t premier = 0;
        std::optional<Octets> cle;
        const auto bilan = joueLeSignal(banc, recepteur, encodage, premier, [&](SessionEnceinte& s) {
            cle = s.flux().cle();
            return rien(s);
        });
        EXPECT_EQ(bilan.audio.envoyes, 20);
        EXPECT_EQ(bilan.audio.ignores, 1);
        const auto journal = recepteur.arrete();
        auto setups = Essais::lignes(journal, "setup-flux");
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(setups[0]["ct"], alac ? "2" : "1");

        std::vector<std::int16_t> decode;
        AudioDecodeur decodeur(encodage, *cle);
        std::uint32_t horodatage = premier;
        const auto paquets = Essais::lignes(journal, "audio");
        ASSERT_EQ(paquets.size(), 20u);
        for (auto p : paquets) {
            // The stream's opening block is marked; the signal follows without a gap.
            EXPECT_EQ(p["horodatage"], std::to_string(horodatage));
            EXPECT_EQ(p["marqueur"], horodatage == premier ? "1" : "0");
            horodatage += 352;
            decodeur.decode(*octetsDepuisHex(p["charge"]), decode);
        }
        EXPECT_EQ(decode, attendu);
    }
}

TEST(SessionAudioIntegration, SeuleLEnceinteObtientUnRenvoiDeLaSession) {
    for (const auto& cas : Essais::demandesDeRenvoi) {
        SCOPED_TRACE(cas.servie ? "enceinte" : "autre hôte");
        Banc banc;
        RecepteurAirPlay2 recepteur(cas.options);
        std::uint32_t premier = 0;
        // Real peer, real time: the request is awaited with a generous bound, its speed is not the subject.
        const auto attendsLaDemande = [](SessionEnceinte& s) -> asio::awaitable<void> {
            for (int essai = 0; essai < 1000; ++essai) {
                const auto controle = (co_await s.bilan()).controle;
                if (controle.demandes + controle.inconnus > 0) co_return;
                co_await Auralin::dors(10ms);
            }
        };
        const auto bilan = joueLeSignal(banc, recepteur, AudioEncodage::pcm, premier, attendsLaDemande);
        EXPECT_EQ(bilan.controle.demandes, cas.servie ? 1 : 0);
        EXPECT_EQ(bilan.controle.paquetsRenvoyes, cas.servie ? 2 : 0);
        EXPECT_EQ(bilan.controle.paquetsAbsents, 0);
        EXPECT_EQ(bilan.controle.inconnus, cas.servie ? 0 : 1);

        const auto journal = recepteur.arrete();
        const auto audio = Essais::lignes(journal, "audio");
        const auto renvois = Essais::lignes(journal, "retransmis");
        ASSERT_EQ(renvois.size(), cas.servie ? 2u : 0u);
        ASSERT_GE(audio.size(), renvois.size());
        // The first two packets again, as first sent.
        for (std::size_t i = 0; i < renvois.size(); ++i) {
            auto r = renvois[i];
            auto a = audio[i];
            EXPECT_EQ(r["de"], "127.0.0.1");
            for (const auto* champ : {"seq", "horodatage", "compteur", "charge"})
                EXPECT_EQ(r[champ], a[champ]) << champ;
        }
    }
}

} // namespace
