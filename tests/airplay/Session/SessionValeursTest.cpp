// The session's value types: defaults, step success, states as values, and the final-volume texts, which go
// into log lines and reports and must not change with the process's locale.

#include "airplay/Session/SessionBilan.hpp"
#include "airplay/Session/SessionCible.hpp"
#include "airplay/Session/SessionEtape.hpp"
#include "airplay/Session/SessionEtat.hpp"
#include "airplay/Session/SessionReglages.hpp"
#include "airplay/Session/SessionVolumeFinal.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// Pins the values a caller gets without setting anything; changing a default must be a deliberate
// change here too.
TEST(SessionValeurs, ReglagesEtCibleParDefaut) {
    const SessionReglages reglages;
    EXPECT_EQ(reglages.encodage, AudioEncodage::pcm);
    EXPECT_EQ(reglages.nomEmetteur, "Auralin");
    EXPECT_EQ(reglages.delaiRequete, 5s);
    EXPECT_EQ(reglages.periodeMaintien, 2s);

    const SessionCible cible("Salon", "192.0.2.7");
    EXPECT_EQ(cible.port, 7000);
    // An absent volume is distinct from 0 dB, which is a volume a speaker can really have.
    EXPECT_FALSE(cible.volumeAnnonceDecibels);
    EXPECT_EQ(cible.etiquette(), "Salon (192.0.2.7)");
}

// A step succeeds when it has no error and its status, if there is one, lies between 200 and 299.
TEST(SessionValeurs, UneEtapeReussitSansErreurEtSansStatutHorsDe2xx) {
    struct Cas {
        std::optional<int> statut;
        std::optional<ErreurAirPlay> erreur;
        bool reussie;
    };
    // The rows sit on both sides of each bound: 199 and 300 fail, 200 and 299 pass. A step without
    // a status passes if it has no error, and an error makes the step fail even with a 200.
    const Cas table[] = {
        {200, std::nullopt, true},
        {299, std::nullopt, true},
        {199, std::nullopt, false},
        {300, std::nullopt, false},
        {std::nullopt, std::nullopt, true},
        {200, ErreurAirPlay::delaiDepasse(), false},
        {std::nullopt, ErreurAirPlay::annulee(), false},
    };
    for (const auto& cas : table) {
        const SessionEtape etape{.nom = "RECORD", .statut = cas.statut, .duree = 12ms, .erreur = cas.erreur};
        // The -1 only labels a row without a status in the failure message.
        EXPECT_EQ(etape.reussie(), cas.reussie) << cas.statut.value_or(-1);
    }
}

// Equality covers what a state carries, not just its kind: the step's name while opening, and the
// error with its own text.
TEST(SessionValeurs, LesEtatsSontDesValeurs) {
    EXPECT_EQ(SessionEtat::ouverture("RECORD"), SessionEtat::ouverture("RECORD"));
    EXPECT_NE(SessionEtat::ouverture("RECORD"), SessionEtat::ouverture("FLUSH initial"));
    EXPECT_EQ(SessionEtat::erreur(ErreurAirPlay::occupee()), SessionEtat::erreur(ErreurAirPlay::occupee()));
    EXPECT_NE(SessionEtat::erreur(ErreurAirPlay::audio("a")), SessionEtat::erreur(ErreurAirPlay::audio("b")));
    EXPECT_NE(SessionEtat::lecture(), SessionEtat::pause());

    // Four states go in and three remain, because the two equal openings merge. This needs a hash
    // that agrees with equality.
    const std::unordered_set<SessionEtat> etats{SessionEtat::fermee(), SessionEtat::ouverture("connexion"),
                                                SessionEtat::ouverture("connexion"), SessionEtat::lecture()};
    EXPECT_EQ(etats.size(), 3u);
}

// Under a locale whose decimal separator is a comma.
using SessionValeursFrancaises = AuralinTests::LocaleFrancaise;

// The texts must keep a dot and one decimal under this locale: -12.34 gives -12.3, and -20 gives
// -20.0.
TEST_F(SessionValeursFrancaises, VolumeFinalDecritEtRendu) {
    struct Cas {
        SessionVolumeFinal volume;
        const char* texte;
        bool rendu;
    };
    // An untouched volume counts as given back, since the speaker still has its own. A volume left
    // or not restored does not, and a restored one does with or without the fallback connection.
    const Cas table[] = {
        {SessionVolumeFinal::laisse(-12.34), "volume laissé à -12.3 dB", false},
        {SessionVolumeFinal::nonRemis(-7.5), "volume non remis : valeur d'origine -7.5 dB", false},
        {SessionVolumeFinal::remis(-20, true),
         "volume remis à -20.0 dB par une connexion de secours, relu sur l'enceinte", true},
        {SessionVolumeFinal::remis(-20, false), "volume remis à -20.0 dB, relu sur l'enceinte", true},
        {SessionVolumeFinal::nonTouche(), "volume non touché", true},
    };
    for (const auto& cas : table) {
        EXPECT_EQ(cas.volume.description(), cas.texte);
        EXPECT_EQ(cas.volume.rendu(), cas.rendu) << cas.texte;
    }
}

// A fresh report reads as a closed session. What has not happened yet is an empty optional, while
// the largest gap starts at zero.
TEST(SessionValeurs, BilanEtCompteursNeufs) {
    const SessionBilan bilan;
    EXPECT_EQ(bilan.etat, SessionEtat::fermee());
    EXPECT_TRUE(bilan.etapes.empty());
    EXPECT_FALSE(bilan.synchro);
    EXPECT_FALSE(bilan.audio.premierEnvoi);
    EXPECT_FALSE(bilan.audio.dernierEnvoi);
    EXPECT_EQ(bilan.audio.ecartMax, Auralin::Duree::zero());
    EXPECT_FALSE(bilan.audio.derniereErreur);
    EXPECT_TRUE(bilan.evenements.parNature.empty());
    EXPECT_FALSE(bilan.evenements.fermeParEnceinte);
}

} // namespace
