// The pump on virtual time: every send instant and every lateness is asserted exactly.

#include "airplay/Groupe/GroupePompe.hpp"

#include "fondation/Tache.hpp"
#include "tests/airplay/Groupe/ProducteurDefaillant.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::Duree;
using Auralin::HorlogeContinue;
using Auralin::Instant;
using AuralinTests::TempsVirtuel;

namespace {

// What the delivery function saw of one block.
struct Remis {
    AudioEncodage encodage;
    std::uint32_t horodatage;
    // True on an encoding's first block after the timeline is set, after it joins, or after its
    // producer failed; the tests use it to tell a restarted stream from one that runs on.
    bool debutDeFlux;
    Instant instant;
    // Lets a whole vector of deliveries be compared at once, the instant included, so a block sent
    // a nanosecond off fails the comparison.
    friend bool operator==(const Remis&, const Remis&) = default;
};

// A pump at 44.1 kHz stereo on a clock made under virtual time, and what it delivered.
struct Banc {
    // The same factory makes the main PCM producer and goes to the pump, so a failing one passed
    // here also covers the encodings added later.
    explicit Banc(std::uint32_t rtpOrigine = 0, AudioProducteurBlocs::Fabrique fabrique = AudioProducteurBlocs::cree)
        : horloge(std::make_shared<const HorlogeCommune>(HorlogeCommune::latenceParDefaut, rtpOrigine)),
          pompe(horloge, fabrique(FormatEntree::stereo44k, AudioEncodage::pcm, horloge->rtpAEnvoyer()), fabrique) {}

    // Loads `blocs` blocks' worth of input.
    void charge(int blocs) {
        // Stereo samples are interleaved, hence 2 floats for each of a block's 352 frames. An
        // empty result from the pump's load means that no producer failed.
        const std::vector<float> entree(static_cast<std::size_t>(2 * 352 * blocs), 0.25F);
        ASSERT_FALSE(pompe.charge(entree.data(), 352 * blocs));
    }

    // The delivery function lives in this coroutine's frame, so it lasts through every wait of the
    // drain. It appends to what earlier drains left: a test that wants one drain alone clears the
    // list first.
    asio::awaitable<void> ecoule() {
        GroupePompe::LivraisonParEncodage note = [this](AudioEncodage encodage, const AudioBloc& bloc) {
            remis.push_back({encodage, bloc.horodatage, bloc.debutDeFlux, HorlogeContinue::now()});
        };
        co_await pompe.ecouleParEncodage(note);
    }

    Instant envoiDe(std::uint32_t horodatage) const { return horloge->instantEnvoi(horodatage); }

    // Must stay declared before the pump: members are initialised in this order, and the pump's
    // initialiser reads the clock for its first timestamp.
    std::shared_ptr<const HorlogeCommune> horloge;
    GroupePompe pompe;
    std::vector<Remis> remis;
};

TEST(GroupePompe, UnProducteurParEncodageLePrincipalJamaisRetire) {
    // Virtual time has to stand before the bench is built, because the clock inside takes its
    // timestamps from the current instant.
    TempsVirtuel temps;
    Banc banc;
    using E = std::vector<AudioEncodage>;
    EXPECT_EQ(banc.pompe.encodages(), E{AudioEncodage::pcm});
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    EXPECT_EQ(banc.pompe.encodages(), (E{AudioEncodage::pcm, AudioEncodage::alac}));
    // Adding an encoding twice, or adding the main one again, changes nothing: there is one
    // producer per encoding.
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    banc.pompe.ajouteProducteur(AudioEncodage::pcm);
    EXPECT_EQ(banc.pompe.encodages(), (E{AudioEncodage::pcm, AudioEncodage::alac}));
    banc.pompe.retireProducteur(AudioEncodage::pcm);
    EXPECT_EQ(banc.pompe.encodages(), (E{AudioEncodage::pcm, AudioEncodage::alac}));
    banc.pompe.retireProducteur(AudioEncodage::alac);
    EXPECT_EQ(banc.pompe.encodages(), E{AudioEncodage::pcm});
}

TEST(GroupePompe, UnProducteurAjouteEnRouteCommenceAuProchainHorodatageDuPrincipal) {
    TempsVirtuel temps;
    Banc banc;
    banc.pompe.cale();
    banc.charge(1);
    // Read after one block was made, so it is one block past the first. The second load then
    // yields PCM and ALAC at t, after the lone PCM block at t - 352: three deliveries.
    const std::uint32_t t = banc.pompe.producteur().prochainHorodatage();
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    banc.charge(1);
    temps.execute(banc.ecoule());

    ASSERT_EQ(banc.remis.size(), 3U);
    EXPECT_EQ(banc.remis[0].horodatage, t - 352);
    EXPECT_EQ((std::pair{banc.remis[1].encodage, banc.remis[1].horodatage}), (std::pair{AudioEncodage::pcm, t}));
    EXPECT_FALSE(banc.remis[1].debutDeFlux);
    EXPECT_EQ((std::pair{banc.remis[2].encodage, banc.remis[2].horodatage}), (std::pair{AudioEncodage::alac, t}));
    EXPECT_TRUE(banc.remis[2].debutDeFlux);
}

// A failing producer loses that block alone: the blocks made before it in the same load stay, and from the
// next load every encoding carries one timestamp for the same audio again.
TEST(GroupePompe, UnProducteurEnEchecRepartSurLHorodatageDuPrincipal) {
    using R = std::pair<AudioEncodage, std::uint32_t>;
    for (const auto enPanne : {AudioEncodage::pcm, AudioEncodage::alac}) {
        SCOPED_TRACE(static_cast<int>(enPanne));
        TempsVirtuel temps;
        const auto pannes = std::make_shared<AuralinTests::Pannes>();
        pannes->encodage = enPanne;
        Banc banc(0, AuralinTests::ProducteurDefaillant::fabrique(pannes));
        banc.pompe.ajouteProducteur(AudioEncodage::alac);
        banc.pompe.cale();
        const std::uint32_t t = banc.pompe.producteur().prochainHorodatage();
        // Armed only once the timeline is set, for a single failure: the first load hits it and
        // the second goes through.
        pannes->restantes = 1;
        const std::vector<float> entree(2 * 352, 0.25F);
        // The error comes back even when the other encoding made its block; the load is not undone
        // as a whole.
        EXPECT_EQ(banc.pompe.charge(entree.data(), 352), std::optional(pannes->erreur));
        banc.charge(1);
        temps.execute(banc.ecoule());

        std::vector<R> remis;
        for (const auto& r : banc.remis)
            remis.emplace_back(r.encodage, r.horodatage);
        // With PCM failing, the first load delivers nothing and t is used by the second. With ALAC
        // failing, PCM has already taken t, so ALAC skips it and both meet at t + 352.
        const auto attendus = enPanne == AudioEncodage::pcm
                                  ? std::vector<R>{{AudioEncodage::pcm, t}, {AudioEncodage::alac, t}}
                                  : std::vector<R>{{AudioEncodage::pcm, t},
                                                   {AudioEncodage::pcm, t + 352},
                                                   {AudioEncodage::alac, t + 352}};
        EXPECT_EQ(remis, attendus);
        // The last delivery is ALAC in both cases, and the first block it ever sends, so the
        // failure has not used up its start mark.
        EXPECT_TRUE(banc.remis.back().debutDeFlux);
    }
}

// Two encodings in step, their timestamps crossing 2^32 within one drain: released in timestamp order across
// the wrap, PCM before ALAC at each timestamp, each exactly at its send instant.
TEST(GroupePompe, DeuxEncodagesSortentDansLOrdreDesHorodatagesAuTraversDuRepli) {
    TempsVirtuel temps;
    // The timestamp to send now is 2^32 − 704: the third block after the timeline is set wraps to 0.
    Banc banc(static_cast<std::uint32_t>(0x1'0000'0000 - 704 - HorlogeCommune::latenceParDefaut));
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    // No lead: the first block is due at once and the other four follow at their own instants.
    banc.pompe.cale(0ms);
    const std::uint32_t premier = banc.pompe.producteur().prochainHorodatage();
    ASSERT_EQ(premier, 0xFFFFFD40U);
    banc.charge(5);
    temps.execute(banc.ecoule());

    ASSERT_EQ(banc.remis.size(), 10U);
    for (std::size_t i = 0; i < banc.remis.size(); ++i) {
        SCOPED_TRACE(i);
        // Two deliveries share each timestamp, so i / 2 counts blocks. The unsigned sum wraps like
        // the timestamps: 0xFFFFFD40, 0xFFFFFEA0, 0, 352, 704.
        const std::uint32_t attendu = premier + static_cast<std::uint32_t>(352 * (i / 2));
        EXPECT_EQ(banc.remis[i].horodatage, attendu);
        EXPECT_EQ(banc.remis[i].encodage, i % 2 == 0 ? AudioEncodage::pcm : AudioEncodage::alac);
        EXPECT_EQ(banc.remis[i].debutDeFlux, i < 2);
        // A send instant that falls before the test's start cannot be met; such a block leaves at
        // the start itself.
        EXPECT_EQ(banc.remis[i].instant, std::max(banc.envoiDe(attendu), temps.debut()));
    }
    EXPECT_EQ(banc.remis.back().horodatage, 704U);
    // Counted per encoding: five timestamps in two encodings make ten.
    EXPECT_EQ(banc.pompe.blocsRemis(), 10);
    EXPECT_EQ(banc.pompe.blocsEnRetard(), 0);
}

struct CasRetard {
    const char* nom;
    Duree retard; // the present instant less the block's send instant when the drain starts
    bool compte;
};

// The limit is strict: exactly 20 ms late is not counted, one nanosecond more is. A lateness under
// the limit leaves the maximum at zero too.
TEST(GroupePompe, UnBlocDePlusDeVingtMillisecondesEnRetardEstCompte) {
    const CasRetard cas[] = {
        {"en avance", -5ms, false},
        {"à l'heure", 0ms, false},
        {"20 ms tout juste", 20ms, false},
        {"20 ms et une nanoseconde", 20ms + 1ns, true},
        {"30 ms", 30ms, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TempsVirtuel temps;
        Banc banc;
        // The 100 ms lead leaves room to stop 5 ms before the send instant, since the test only
        // moves time forward.
        banc.pompe.cale(100ms);
        // Taken before the load, which would move the producer on to the following timestamp.
        const Instant envoi = banc.envoiDe(banc.pompe.producteur().prochainHorodatage());
        temps.avanceJusqua(envoi + c.retard);
        banc.charge(1);
        temps.execute(banc.ecoule());

        ASSERT_EQ(banc.remis.size(), 1U);
        EXPECT_EQ(banc.remis[0].instant, std::max(envoi, envoi + c.retard)) << "no wait unless early";
        EXPECT_EQ(banc.pompe.blocsRemis(), 1);
        EXPECT_EQ(banc.pompe.blocsEnRetard(), c.compte ? 1 : 0);
        EXPECT_EQ(banc.pompe.retardMax(), c.compte ? c.retard : Duree::zero());
    }
}

TEST(GroupePompe, CaleJetteLesBlocsEnAttenteEtRepartSurLaLigneDeTemps) {
    TempsVirtuel temps;
    Banc banc;
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    banc.pompe.cale(0ms);
    // One late block counted, then blocks left waiting.
    temps.avance(1s);
    banc.charge(1);
    temps.execute(banc.ecoule());
    // One load, but a late block for each of the two encodings.
    ASSERT_EQ(banc.pompe.blocsEnRetard(), 2);
    const Duree retardMax = banc.pompe.retardMax();
    banc.charge(3);
    banc.remis.clear();

    temps.avance(3ms);
    // Without an argument the timeline is set 20 ms ahead of the present. Time stands still
    // between this line and the call, so both compute the same timestamp.
    const std::uint32_t attendu = banc.horloge->rtpAEnvoyer(temps.maintenant() + 20ms);
    banc.pompe.cale();
    EXPECT_EQ(banc.pompe.producteur().prochainHorodatage(), attendu);
    // Setting the timeline again keeps the counters: the two blocks sent stay counted, the six
    // dropped ones never are.
    EXPECT_EQ(banc.pompe.blocsRemis(), 2);
    EXPECT_EQ(banc.pompe.blocsEnRetard(), 2);
    EXPECT_EQ(banc.pompe.retardMax(), retardMax);
    temps.execute(banc.ecoule());
    EXPECT_TRUE(banc.remis.empty()) << "the blocks waiting before the call are gone";

    banc.charge(1);
    temps.execute(banc.ecoule());
    // Both encodings start a new stream at the same timestamp, although each had already sent a
    // block before.
    const std::vector<Remis> attendus{{AudioEncodage::pcm, attendu, true, banc.envoiDe(attendu)},
                                      {AudioEncodage::alac, attendu, true, banc.envoiDe(attendu)}};
    EXPECT_EQ(banc.remis, attendus);
}

TEST(GroupePompe, UnEcoulementAnnuleRemetChaqueBlocUneFoisSansAttendre) {
    TempsVirtuel temps;
    Banc banc;
    banc.pompe.cale(1s);
    banc.charge(3);
    auto tache = Auralin::lance(temps.executeur(), banc.ecoule());
    temps.avance(10ms);
    EXPECT_TRUE(banc.remis.empty()) << "the first block is due in a second";
    tache.annule();
    // Moves no time, but lets the cancelled drain run to its end.
    temps.avance(0ms);

    EXPECT_TRUE(tache.estFinie());
    ASSERT_EQ(banc.remis.size(), 3U);
    for (const auto& remis : banc.remis) {
        // All three leave at the instant of the cancellation, 10 ms in, instead of about a second
        // later.
        EXPECT_EQ(remis.instant, temps.debut() + 10ms);
    }
    EXPECT_EQ(banc.pompe.blocsRemis(), 3);
    temps.execute(banc.ecoule());
    EXPECT_EQ(banc.remis.size(), 3U) << "nothing is left waiting";
}

TEST(GroupePompe, SilenceEtFinDeFlux) {
    TempsVirtuel temps;
    Banc banc;
    banc.pompe.ajouteProducteur(AudioEncodage::alac);
    banc.pompe.cale(0ms);
    // One whole block of silence for each encoding; the 100 frames loaded next stay in the
    // producers as the start of a second block.
    ASSERT_FALSE(banc.pompe.chargeSilence(352));
    const std::vector<float> entree(2 * 100, 0.25F);
    ASSERT_FALSE(banc.pompe.charge(entree.data(), 100));
    std::vector<AudioBloc> blocs;
    GroupePompe::Livraison garde = [&blocs](const AudioBloc& bloc) { blocs.push_back(bloc); };
    temps.execute(banc.pompe.ecoule(garde));
    ASSERT_EQ(blocs.size(), 2U) << "100 frames make no block yet";
    // The main encoding comes first, so this is PCM: 352 frames of 2 channels at 2 bytes each make
    // 1408.
    EXPECT_EQ(blocs[0].charge, Octets(1408, 0)) << "PCM silence is exact zeros";

    // Ending the stream fills the 100 frames up to a block of 352, which takes the next timestamp
    // in both encodings.
    ASSERT_FALSE(banc.pompe.chargeFin());
    temps.execute(banc.pompe.ecoule(garde));
    ASSERT_EQ(blocs.size(), 4U) << "the last partial block of each encoding, padded";
    EXPECT_EQ(blocs[2].horodatage, blocs[0].horodatage + 352);
    EXPECT_EQ(blocs[3].horodatage, blocs[0].horodatage + 352);
}

} // namespace
