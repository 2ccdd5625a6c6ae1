#include "tests/airplay/Groupe/MoteurFactice.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

struct Pompe : MoteurFactice {
    std::shared_ptr<SortieFactice> salon = sortie("G");

    Pompe() {
        allume("salon", {salon});
        lanceCommande(moteur->demarre(FormatEntree{.frequence = 44100, .canaux = 2}));
    }
    ~Pompe() { lanceCommande(moteur->arrete()); }

    void ecrit(std::int64_t images) {
        const std::vector<float> entree(static_cast<std::size_t>(images) * 2, 0.25f);
        tampon->ecrit(entree.data(), images);
    }
    GroupeCompteursPompe compteurs() { return lanceAppel(moteur->compteursPompe())->valeur(); }
};

void attendConsecutifs(const std::vector<std::uint32_t>& blocs) {
    for (std::size_t i = 1; i < blocs.size(); ++i)
        ASSERT_EQ(blocs[i] - blocs[i - 1], 352U) << i;
}

TEST(GroupeMoteurPompe, SansEntreeAttendPuisComblePasDeSilence) {
    Pompe banc;
    banc.temps.avance(249ms);
    EXPECT_TRUE(banc.salon->blocs.empty());
    banc.temps.avance(1s);
    const auto c = banc.compteurs();
    // A second of blocks, less the lead of a timeline set before any run came (166 ms).
    EXPECT_GT(c.blocsDeSilence, 90);
    EXPECT_EQ(c.imagesDeSilence, c.blocsDeSilence * 352);
    // Silence stands in for a block once it is 60 ms overdue; the next go out at their instants, and only those
    // already overdue by more than 20 ms then leave late.
    EXPECT_LE(c.blocsEnRetard, 6);
    EXPECT_EQ(c.imagesLues, 0);
    EXPECT_EQ(static_cast<std::int64_t>(banc.salon->blocs.size()), c.blocsDeSilence);
    attendConsecutifs(banc.salon->blocs);
}

TEST(GroupeMoteurPompe, PremierAudioTardifPuisPauseEtReprise) {
    constexpr std::int64_t run = 352 * 13; // a capture's run (100 ms) and a little more
    Pompe banc;
    banc.temps.avance(100ms);
    banc.ecrit(run);
    banc.temps.avance(4ms); // the next check sets the timeline: the frames written stay and are sent
    banc.temps.avance(350ms);
    // The input ran out, but a run came less than half a second ago: its next one is waited for.
    auto c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, run);
    EXPECT_EQ(c.blocsDeSilence, 0);
    banc.temps.avance(200ms);
    c = banc.compteurs();
    EXPECT_GT(c.blocsDeSilence, 0); // once no run came for that long
    EXPECT_EQ(static_cast<std::int64_t>(banc.salon->blocs.size()), 13 + c.blocsDeSilence);
    attendConsecutifs(banc.salon->blocs);

    banc.lanceCommande(banc.moteur->pause());
    const auto avantPause = banc.compteurs();
    const auto blocsAvantPause = banc.salon->blocs.size();
    banc.ecrit(352 * 10); // thrown away while paused
    banc.temps.avance(1s);
    c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, avantPause.imagesLues);
    EXPECT_EQ(c.blocsDeSilence, avantPause.blocsDeSilence);
    EXPECT_EQ(banc.salon->blocs.size(), blocsAvantPause);

    // The resume drops what is unread and starts the timeline again; input written after it is sent. The
    // timeline then stands a run (the 104 ms written at once) and two blocks behind the input: its first block
    // leaves 120 ms after the resume.
    banc.lanceCommande(banc.moteur->reprend());
    banc.temps.avance(4ms);
    banc.ecrit(352 * 3);
    banc.temps.avance(110ms);
    EXPECT_EQ(banc.compteurs().imagesLues, run);
    banc.temps.avance(20ms);
    c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, run + 352 * 3);
    EXPECT_EQ(c.recalages, 0);
}

TEST(GroupeMoteurPompe, ArreteFigeLesCompteurs) {
    Pompe banc;
    banc.ecrit(352 * 4);
    banc.temps.avance(200ms);
    banc.lanceCommande(banc.moteur->arrete());
    const auto c = banc.compteurs();
    EXPECT_FALSE(banc.lanceAppel(banc.moteur->pompeEnMarche())->valeur());
    EXPECT_EQ(c.blocsRemis, 4);
    EXPECT_EQ(c.depuisDemarre, 200ms);
    EXPECT_EQ(c.producteurs, 1);
}

} // namespace

namespace {

// A quarter of a second unread at 44100 Hz is the most the pump keeps; beyond it, what stays is the lead the
// timeline wants after a run (with no run measured yet, two blocks).
TEST(GroupeMoteurPompe, RetardCoupeAuQuartDeSeconde) {
    for (const auto& [ecrites, sautees] : {std::pair{11025, 0}, std::pair{11026, 11026 - 2 * 352}}) {
        SCOPED_TRACE(ecrites);
        Pompe banc;
        banc.ecrit(ecrites);
        banc.temps.avance(2ms);
        EXPECT_EQ(banc.compteurs().imagesSautees, sautees);
    }
}

} // namespace

namespace {

// A timeline more than the latency (1.5 s) behind is started again rather than caught up with silence. The
// clock jumps as when the machine wakes from sleep (the continuous clock counts the sleep).
TEST(GroupeMoteurPompe, DeriveAuDelaDeLaLatenceRecale) {
    for (const auto& [saut, recale] : {std::pair{1400ms, false}, std::pair{1600ms, true}}) {
        SCOPED_TRACE(saut.count());
        Pompe banc;
        banc.ecrit(352 * 13);
        banc.temps.avance(30ms);
        CaptureJournal journal;
        banc.temps.saute(saut);
        banc.temps.avance(2ms);
        const auto c = banc.compteurs();
        const auto texte = journal.texte();
        const auto ligne = texte.find("pompe : prochain bloc en retard de ");
        EXPECT_EQ(c.recalages, recale ? 1 : 0);
        EXPECT_EQ(ligne != std::string::npos, recale) << texte;
        if (recale) {
            // The input still unread is dropped, not sent late; the gap is the jump less the block's head start.
            EXPECT_GT(c.imagesSautees, 0);
            EXPECT_EQ(c.imagesLues + c.imagesSautees, 352 * 13);
            const auto ms = std::stoi(texte.substr(ligne + std::string_view("pompe : prochain bloc en retard de ").size()));
            EXPECT_GE(ms, 1580);
            EXPECT_LE(ms, 1600);
            EXPECT_NE(texte.find(" ms, au-delà de la latence : recalée sur la ligne de temps sans rattraper en silence "
                                 "(recalage n°1)"),
                      std::string::npos);
        } else {
            EXPECT_EQ(c.imagesSautees, 0);
            EXPECT_EQ(c.imagesLues, 352 * 13); // sent late, then silence fills the gap
            EXPECT_GT(c.blocsDeSilence, 100);
        }
    }
}

// The latency itself is still within reach: a block due exactly 1.5 s ago is sent late, one due a nanosecond
// earlier starts the timeline again.
TEST(GroupeMoteurPompe, DeriveALaLatenceExacteNeRecalePas) {
    for (const auto& [auDela, recale] : {std::pair{Auralin::Duree::zero(), false}, std::pair{Auralin::Duree(1), true}}) {
        SCOPED_TRACE(auDela.count());
        Pompe banc;
        banc.ecrit(352 * 13);
        banc.temps.avance(30ms);
        ASSERT_EQ(banc.salon->blocs.size(), 2U); // the third waits for its instant, the fourth is checked next
        const auto& horloge = *banc.moteur->horloge();
        const auto quatrieme = horloge.instantEnvoi(banc.salon->blocs.front() + 3 * 352, banc.temps.maintenant());
        CaptureJournal journal;
        banc.temps.saute(quatrieme + HorlogeCommune::duree(horloge.latence()) + auDela - banc.temps.maintenant());
        banc.laisse();
        EXPECT_EQ(banc.compteurs().recalages, recale ? 1 : 0);
        EXPECT_EQ(journal.texte().find("pompe : prochain bloc en retard de 1500 ms, au-delà de la latence") !=
                      std::string::npos,
                  recale)
            << journal.texte();
    }
}

// With steady input the counters are logged once a minute; a change (here a backlog cut) brings a line as soon as
// 5 s have passed since the last one, or since the start.
TEST(GroupeMoteurPompe, RythmeDuJournalDesCompteurs) {
    struct Cas {
        const char* nom;
        std::optional<Auralin::Duree> exces; // when a burst of input overflows the backlog
        std::vector<int> secondes;           // of the counter lines, since the start
    };
    // Then nothing changes: the next line comes a minute after.
    for (const auto& c : {Cas{"coupe à 2 s", 2s, {5, 65}}, Cas{"coupe à 10 s", 10s, {10, 70}}}) {
        SCOPED_TRACE(c.nom);
        Pompe banc;
        CaptureJournal journal;
        // 20 ms of 44.1 kHz input every 20 ms, as a capture delivers it.
        for (auto t = 0ms; t < 71s; t += 20ms) {
            banc.ecrit(882);
            if (c.exces == t) banc.ecrit(12000);
            banc.temps.avance(20ms);
        }
        std::vector<int> secondes;
        const auto texte = journal.texte();
        constexpr std::string_view debut = "] pompe : ";
        // The counter lines only: the pump also says when it follows the input's pace (after the cut).
        for (auto ligne = texte.find(debut); ligne != std::string::npos; ligne = texte.find(debut, ligne + 1))
            if (const auto fin = texte.find(" s depuis le démarrage", ligne); fin < texte.find('\n', ligne))
                secondes.push_back(std::stoi(texte.substr(ligne + debut.size(), fin - ligne - debut.size())));
        EXPECT_EQ(secondes, c.secondes) << texte;
        EXPECT_EQ(banc.compteurs().blocsDeSilence, 0);
    }
}

} // namespace

namespace {

// A failing conversion (a resampler error) costs the block being made: counted and kept, never logged, no
// speaker's state changes, and the pump goes on 10 ms later. When the main producer fails, no encoding has
// the block and the timeline goes on from its timestamp; when another fails, its room alone misses that
// timestamp, so that both rooms go on with one timestamp for the same audio.
TEST(GroupeMoteurPompe, UnProducteurEnEchecPerdSonBlocEtLaPompeContinue) {
    for (const auto enPanne : {AudioEncodage::pcm, AudioEncodage::alac}) {
        SCOPED_TRACE(static_cast<int>(enPanne));
        Pompe banc;
        auto cuisine = std::make_shared<SortieFactice>("C", banc.appels, true, AudioEncodage::alac);
        banc.allume("cuisine", {cuisine});
        const auto joue = [&banc](Auralin::Duree duree) {
            for (auto t = 0ms; t < duree; t += 20ms) {
                banc.ecrit(882);
                banc.temps.avance(20ms);
            }
        };
        joue(200ms);
        const auto etats = banc.etats;
        const auto salonAvant = banc.salon->blocs.size();
        CaptureJournal journal;
        banc.pannes->encodage = enPanne;
        banc.pannes->restantes = 1;
        joue(400ms);

        const auto c = banc.compteurs();
        EXPECT_EQ(c.erreurs, 1);
        EXPECT_EQ(c.derniereErreur, std::optional(banc.pannes->erreur));
        EXPECT_EQ(c.blocsDeSilence, 0);
        EXPECT_EQ(c.recalages, 0);
        EXPECT_EQ(journal.texte().find("pompe"), std::string::npos) << journal.texte();
        EXPECT_EQ(banc.etats, etats);
        EXPECT_GT(banc.salon->blocs.size() - salonAvant, 40U); // 400 ms of input is about fifty blocks
        attendConsecutifs(banc.salon->blocs);
        std::vector<std::uint32_t> manquants;
        std::ranges::set_difference(banc.salon->blocs, cuisine->blocs, std::back_inserter(manquants));
        EXPECT_EQ(manquants.size(), enPanne == AudioEncodage::pcm ? 0U : 1U);
        EXPECT_EQ(cuisine->blocs.back(), banc.salon->blocs.back());
    }
}

} // namespace

namespace {

// The capture delivers its input in runs of 100 ms, and the timeline stands far enough behind them that every
// block's input has come by its send instant: each block leaves at its own instant, and the pump wakes once per
// block instead of polling every 2 ms for input already late. A resume drops the unread input right after a
// run came, so that the next comes 100 ms later: the new timeline allows for it. A first run shorter than a
// capture's tells a server that hands its runs unevenly, as PulseAudio does for the first seconds of a
// recording (0.6 and 1.4 of a run in turn here): the timeline allows for that from its first block on, and no
// silence goes in to stand it further behind once the music plays.
TEST(GroupeMoteurPompe, EntreeEnRunsChaqueBlocPartASonInstant) {
    constexpr std::int64_t run = 4410; // 100 ms at 44.1 kHz
    struct Cas {
        const char* nom;
        std::int64_t premierRun;
        bool reprise;
        bool inegaux;
    };
    for (const auto& cas : {Cas{"reprise juste après un run", run, true, false},
                            Cas{"premier run de 10 ms", 441, false, false},
                            Cas{"runs inégaux après un premier de 20 ms", 882, false, true}}) {
        SCOPED_TRACE(cas.nom);
        Pompe banc;
        std::int64_t numero = 0;
        const auto joue = [&](Auralin::Duree duree) {
            for (auto t = 0ms; t < duree; t += 100ms) {
                banc.ecrit(!cas.inegaux ? run : numero++ % 2 == 0 ? run * 6 / 10 : run * 14 / 10);
                banc.temps.avance(100ms);
            }
        };
        banc.ecrit(cas.premierRun);
        banc.temps.avance(100ms);
        joue(1s);
        if (cas.reprise) {
            banc.ecrit(run);
            banc.lanceCommande(banc.moteur->pause());
            banc.lanceCommande(banc.moteur->reprend());
            banc.temps.avance(100ms);
        }
        const auto premier = banc.salon->blocs.size();
        const auto reveilsAvant = banc.temps.reveils();
        joue(2s);

        const auto& horloge = *banc.moteur->horloge();
        const auto& blocs = banc.salon->blocs;
        EXPECT_GT(blocs.size() - premier, 240U); // about 2 s of blocks
        for (auto i = premier; i < blocs.size(); ++i) {
            const auto retard = banc.salon->arrivees[i] - horloge.instantEnvoi(blocs[i], banc.salon->arrivees[i]);
            ASSERT_EQ(retard.count(), 0) << "bloc " << i;
        }
        EXPECT_LE(banc.temps.reveils() - reveilsAvant, static_cast<std::int64_t>(blocs.size() - premier) + 1);
        const auto c = banc.compteurs();
        EXPECT_EQ(c.blocsEnRetard, 0);
        EXPECT_EQ(c.blocsDeSilence, 0);
        attendConsecutifs({blocs.begin() + static_cast<std::ptrdiff_t>(premier), blocs.end()});
    }
}

// Past the start of the listening, a run longer than any before (a late cycle and its follower at once) is
// not followed with silence: the music goes on whole, the blocks it held back leave late.
TEST(GroupeMoteurPompe, UnRunPlusLongApresLeDebutNeCoupePasLaMusique) {
    constexpr std::int64_t run = 1764; // 40 ms at 44.1 kHz
    Pompe banc;
    const auto joue = [&banc](Auralin::Duree duree) {
        for (auto t = 0ms; t < duree; t += 40ms) {
            banc.ecrit(run);
            banc.temps.avance(40ms);
        }
    };
    joue(1500ms);
    banc.temps.avance(40ms);
    banc.ecrit(2 * run);
    banc.temps.avance(40ms);
    joue(1s);

    const auto c = banc.compteurs();
    EXPECT_EQ(c.blocsDeSilence, 0);
    EXPECT_EQ(c.imagesSautees, 0);
    attendConsecutifs(banc.salon->blocs);
}

} // namespace
