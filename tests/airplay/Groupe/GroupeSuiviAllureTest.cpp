#include "airplay/Groupe/GroupeSuiviAllure.hpp"

#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

constexpr double taux = 44100;
constexpr std::int64_t imagesBloc = 352;
constexpr std::int64_t blocsParSeconde = 125;

// The input's lead as the pump's loop sees it, over the hours a drift lasts: a second of blocks read at the
// ratio the following sets, then that second's measure, which looks at the lead every block and so reads its
// least value up to a millisecond late.
struct Lecture {
    GroupeSuiviAllure suivi{taux};
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};
    std::mt19937 generateur{56};
    std::uniform_real_distribution<double> retardDeLecture{0, 0.001};
    // The lead less the one wanted, in seconds.
    double erreur = 0;
    // The input's pace over the timeline's, less 1.
    double derive = 0;
    // The input written beyond the timeline's position, in seconds: what the drift alone moves.
    double arrivee = 0;
    // The resampler's point, in input frames.
    double point = 0;

    void seconde() {
        for (std::int64_t b = 0; b < blocsParSeconde; ++b) {
            const double ecart = suivi.ecart();
            const double avant = point;
            point += static_cast<double>(imagesBloc) * (1 + ecart);
            // Once the ecart is back at 0, the resampler brings its point onto a frame within a second.
            if (ecart == 0) point = std::round(point);
            erreur += (derive - ecart) * static_cast<double>(imagesBloc) / taux;
            suivi.avance(imagesBloc, static_cast<std::int64_t>(std::floor(point) - std::floor(avant)),
                         point == std::round(point));
        }
        temps.avance(1s);
        arrivee += derive;
        const double retard = retardDeLecture(generateur);
        suivi.mesure(erreur + retard, arrivee + retard, arrivee + retard + 0.1);
    }
};

// A sound card's clock 200 ppm away from the system's, for three hours, from the lead at which the pump
// starts following (8 ms short, or 85 ms beyond, near the backlog cut): the ratio stays within 0.1 % of 1,
// the lead within 1 ms of the one wanted once the first three minutes made it up (blocks would leave late 16
// ms below it; the drift held leaves no lasting error, the reads' jitter moves it by 0.8 ms), and the
// following goes on for as long as the drift lasts. Once the drift stops, the drift held goes back to 0 and
// the following ends within three minutes (150 s), and its log tells how long it lasted, how far its ratio
// went and what it added, and never that the drift was beyond the bound.
TEST(GroupeSuiviAllure, SuitUneDeriveDesHeuresPuisFinitQuandElleCesse) {
    struct Cas {
        double derive;
        const char* sens;
        const char* images;
    };
    for (const auto& c :
         {Cas{200e-6, "plus vite", "images retirées"}, Cas{-200e-6, "plus lentement", "images ajoutées"}}) {
        SCOPED_TRACE(c.derive);
        CaptureJournal journal;
        Lecture lecture;
        lecture.derive = c.derive;
        lecture.erreur = c.derive > 0 ? 0.085 : -0.008;
        lecture.suivi.commence(lecture.erreur, "du retard sur la ligne de temps");
        for (int s = 0; s < 3 * 3600; ++s) {
            lecture.seconde();
            ASSERT_TRUE(lecture.suivi.enCours()) << s;
            ASSERT_LE(std::abs(lecture.suivi.ecart()), GroupeSuiviAllure::ecartMax) << s;
            if (s >= 180) {
                ASSERT_LE(std::abs(lecture.erreur), 0.001) << s;
            }
        }
        lecture.derive = 0;
        int fin = 0;
        while (lecture.suivi.enCours() && fin < 600) {
            lecture.seconde();
            ++fin;
        }
        EXPECT_LE(fin, 180);
        const auto texte = journal.texte();
        const auto ligne = texte.find("pompe : suivi de l'allure de l'entrée terminé après 109");
        ASSERT_NE(ligne, std::string::npos) << texte;
        EXPECT_NE(texte.find(std::string(" s : lue jusqu'à 1000 ppm ") + c.sens + ", ", ligne),
                  std::string::npos)
            << texte;
        EXPECT_NE(texte.find(c.images, ligne), std::string::npos) << texte;
        EXPECT_EQ(texte.find("au-delà"), std::string::npos) << texte;
    }
}

} // namespace
