// The stream's lead-in on virtual time: receivers play the first nine packets after RECORD or a FLUSH as
// silence, so the group's first block, at the start and after each resume, follows what the session sent of
// its own silence since then, topped up to nine packets under the timestamps right before it.

#include "tests/airplay/Raop/BancSession.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"

#include "airplay/Raop/RaopTrameALAC.hpp"
#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t images = 352;
constexpr std::uint32_t tete = 9;

AudioBloc blocDuGroupe(std::uint32_t horodatage) {
    return AudioBloc{horodatage, Octets(AudioFormatAirPlay::octetsPCMParPaquet, 0x11), false};
}

struct BancTete {
    BancSession banc;
    EnregistreurUDP udp{banc.temps.executeur()};

    explicit BancTete(RaopReglages reglages) : banc(std::move(reglages)) {
        banc.enceinte.tientVolume(-25);
        banc.enceinte.regle("SETUP", BancSession::Consigne::reponse()
                                         .avecEntete("Transport", udp.transport())
                                         .avecEntete("Session", "1A2B"));
    }
    std::vector<EnregistreurUDP::Datagramme> audio() const { return udp.datagrammes(EnregistreurUDP::Canal::audio); }
    // The audio packets once `n` have arrived (or a second has passed).
    asio::awaitable<std::vector<EnregistreurUDP::Datagramme>> audio(std::size_t n) const {
        for (int essai = 0; essai < 1000 && audio().size() < n; ++essai)
            co_await Auralin::dors(1ms);
        co_return audio();
    }
};

// The packets from the `depuis`-th on: `silences` of the session's silence right before the group's block
// at `horodatage`, then that block, all in sequence, the first marked when `marque`.
void verifieTete(const std::vector<EnregistreurUDP::Datagramme>& audio, std::size_t depuis, std::uint32_t silences,
                 std::uint32_t horodatage, bool marque) {
    ASSERT_EQ(audio.size(), depuis + silences + 1);
    const auto sequence = audio[depuis].mot16(2);
    for (std::uint32_t i = 0; i <= silences; ++i) {
        const auto& paquet = audio[depuis + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(paquet.mot16(2), static_cast<std::uint16_t>(sequence + i));
        EXPECT_EQ(paquet.mot32(4), horodatage - (silences - i) * images);
        EXPECT_EQ(paquet.donnee.at(1), i == 0 && marque ? 0xE0 : 0x60);
        const Octets charge(paquet.donnee.begin() + 12, paquet.donnee.end());
        EXPECT_EQ(charge == *RaopTrameALAC::nonCompressee(Octets(RaopTrameALAC::tailleEntree, 0)), i < silences);
    }
}

TEST(RaopSessionTete, LePremierBlocDuGroupeSuitNeufPaquetsApresLeRecord) {
    struct Cas {
        const char* nom;
        RaopReglages reglages;
        std::optional<double> volume;
    };
    auto marque = RaopReglages();
    marque.marqueur = true;
    auto avecAmorce = RaopReglages::nousAvecTemoin({RaopEcartTemoin::volume});
    avecAmorce.amorce = true;
    for (const auto& c : {Cas{"sans silence, marqué", marque, std::nullopt},
                          Cas{"volume sous silence", RaopReglages(), -20.0}, Cas{"amorce", avecAmorce, 0.0}}) {
        SCOPED_TRACE(c.nom);
        auto reglages = c.reglages;
        reglages.trames = RaopTrames::brutes;
        BancTete b(reglages);
        b.banc.temps.execute([&]() -> asio::awaitable<void> {
            co_await b.banc.session->ouvre(c.volume);
            auto bilan = co_await b.banc.session->bilan();
            const auto dejaEnvoyes = (co_await b.audio(static_cast<std::size_t>(bilan.audio.silences))).size();
            EXPECT_EQ(dejaEnvoyes, static_cast<std::size_t>(bilan.audio.silences));
            const auto manquants = dejaEnvoyes >= tete ? 0 : tete - static_cast<std::uint32_t>(dejaEnvoyes);
            // Where the session's own silence ended: the RTP start when it sent none.
            const auto progression = bilan.progressions.at(0);
            auto finSilence = static_cast<std::uint32_t>(std::stoul(progression.substr(0, progression.find('/'))));
            if (dejaEnvoyes > 0) finSilence = b.audio().back().mot32(4) + images;
            const auto premier = finSilence + manquants * images;
            // The lead-in has room before the first block the group may send, never over the session's silence.
            EXPECT_FALSE(b.banc.session->envoie(blocDuGroupe(premier - images)));
            EXPECT_TRUE(b.banc.session->envoie(blocDuGroupe(premier)));
            verifieTete(co_await b.audio(dejaEnvoyes + manquants + 1), dejaEnvoyes, manquants, premier,
                        dejaEnvoyes == 0 && c.reglages.marqueur);
            // Nothing more before the next block.
            EXPECT_TRUE(b.banc.session->envoie(blocDuGroupe(premier + images)));
            const auto tous = co_await b.audio(dejaEnvoyes + manquants + 2);
            EXPECT_EQ(tous.size(), dejaEnvoyes + manquants + 2);
            bilan = co_await b.banc.session->bilan();
            EXPECT_EQ(bilan.audio.silences, static_cast<std::int64_t>(dejaEnvoyes + manquants));
        }());
    }
}

TEST(RaopSessionTete, ApresUneRepriseLePremierBlocSuitNeufPaquetsPasseLeFlush) {
    auto reglages = RaopReglages();
    reglages.trames = RaopTrames::brutes;
    reglages.marqueur = true;
    BancTete b(reglages);
    b.banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await b.banc.session->ouvre();
        co_await Auralin::dors(100ms);
        const auto joue = b.banc.horloge->rtpAEnvoyer();
        EXPECT_TRUE(b.banc.session->envoie(blocDuGroupe(joue)));
        co_await b.audio(tete + 1);
        co_await b.banc.session->pause();

        // A long pause: the lead-in goes right before the block, in the past of the clock's present.
        co_await Auralin::dors(2s);
        auto debut = (co_await b.audio(tete + 1)).size();
        const auto reprise = b.banc.horloge->rtpAEnvoyer();
        co_await b.banc.session->reprend();
        EXPECT_TRUE(b.banc.session->envoie(blocDuGroupe(reprise)));
        verifieTete(co_await b.audio(debut + tete + 1), debut, tete, reprise, true);

        // A pause shorter than the lead-in: it starts after what the FLUSH named.
        co_await b.banc.session->pause();
        const auto flush2 = reprise + images;
        co_await Auralin::dors(10ms);
        co_await b.banc.session->reprend();
        const auto premier = flush2 + 1 + tete * images;
        debut = b.audio().size();
        EXPECT_FALSE(b.banc.session->envoie(blocDuGroupe(premier - 1)));
        EXPECT_TRUE(b.banc.session->envoie(blocDuGroupe(premier)));
        verifieTete(co_await b.audio(debut + tete + 1), debut, tete, premier, true);
        EXPECT_GT(static_cast<std::int32_t>(premier - tete * images - flush2), 0);
    }());
}

} // namespace
