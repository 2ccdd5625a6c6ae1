// Preview states: what they show, what their fake sender answers, and the in-place change of a fake room.

#include "app/Etat/Apercus.hpp"
#include "app/Etat/EnvoiFactice.hpp"
#include "app/Etat/Etat.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

TEST(Apercu, lEnvoiFacticeNeDonneRienEtAccepteTout) {
    AuralinTests::TempsVirtuel temps;
    EnvoiFactice envoi;
    temps.execute([&]() -> asio::awaitable<void> {
        // Both sequences end at their first prochain() instead of waiting, so code that loops over
        // them finishes at once.
        auto enceintes = envoi.enceintesVues();
        EXPECT_FALSE(co_await enceintes.prochain());
        auto etats = envoi.etatsEnceintes();
        EXPECT_FALSE(co_await etats.prochain());
        co_await envoi.allume(AuralinAirPlay::IdentifiantEnceinte("A"));
        const auto dernieres = co_await envoi.dernieresEnceintesAllumees();
        EXPECT_TRUE(dernieres.empty());
    }());
    const float echantillons[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Nothing is taken even though samples are offered: the fake returns 0.
    EXPECT_EQ(envoi.ecrit(echantillons, 2), 0);
}

TEST(Apercu, ceQueMontreUnApercuSelonSesParametres) {
    AuralinTests::TempsVirtuel temps;

    // Without an app the other parameters have nothing to act on: lecture and ailleurs are both
    // true here, yet nothing plays and no app plays elsewhere.
    ParametresApercu sansApp;
    sansApp.lecture = true;
    sansApp.ailleurs = true;
    const auto rien = Etat::apercu(temps.executeur(), sansApp);
    EXPECT_TRUE(rien->apercuSeul());
    EXPECT_EQ(rien->enEcouteFactice(), EtatEnEcoute::rienNeJoue());
    EXPECT_FALSE(rien->source());
    EXPECT_FALSE(rien->lectureEnCours());
    EXPECT_TRUE(rien->appsAilleurs().empty());

    // The app is given as an AppSuivie and comes out as the matching AppEnEcoute. Podcasts cannot
    // be controlled, so its source has no track and its control state is impossible.
    ParametresApercu podcasts;
    podcasts.app = AppSuivie::podcasts;
    podcasts.lecture = true;
    podcasts.ailleurs = true;
    podcasts.reprise = true;
    const auto etat = Etat::apercu(temps.executeur(), podcasts);
    const auto& source = etat->enEcouteFactice()->source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->app, AppEnEcoute::podcasts);
    EXPECT_FALSE(source->morceau);
    EXPECT_EQ(source->pilotage, PilotageEnEcoute::impossible);
    EXPECT_EQ(etat->appsAilleurs(), std::unordered_set{AppSuivie::podcasts});
    EXPECT_TRUE(etat->preferences().reprendDernieresPieces());
    EXPECT_EQ(etat->autorisationsFactices()->reseauLocal, AutorisationReseauLocal::accordee);

    // The scenes.
    const auto premier = Etat::apercuPremierLancement(temps.executeur());
    // The list of fake rooms is present and empty, which is not the same as having none set.
    EXPECT_TRUE(premier->piecesFactices()->empty());
    EXPECT_EQ(premier->autorisationsFactices()->reseauLocal, AutorisationReseauLocal::probablementRefusee);
    const auto refus = Etat::apercuRefus(temps.executeur());
    ASSERT_EQ(refus->pieces().size(), 6u);
    EXPECT_EQ(refus->enEcouteFactice()->source()->morceau->titre, "Titre d'exemple");
    EXPECT_EQ(Etat::apercuRienNeJoue(temps.executeur())->pieces().size(), 1u);
}

TEST(Apercu, uneModificationDePieceFactice) {
    AuralinTests::TempsVirtuel temps;
    const auto etat = Etat::apercuRienNeJoue(temps.executeur());
    const auto bureau = etat->piecesFactices()->front();

    int changements = 0;
    // The first function reads the value to be watched and the second counts its changes. The
    // handle stays in scope for both modifications below.
    Suivi suivi = suivre([&] { (void)etat->piecesFactices(); }, [&] { ++changements; });
    // An unknown identifier changes no room and raises no notification, even with a new volume and
    // state.
    etat->modifieFactice(AuralinAirPlay::IdentifiantEnceinte("inconnue"), 0.9, EtatPiece::allumee());
    EXPECT_EQ(changements, 0);
    EXPECT_EQ(etat->piecesFactices()->front(), bureau);

    // nullopt leaves the room's state as it was, so the expected room is a copy with just its
    // volume changed.
    etat->modifieFactice(bureau.id, 0.8, std::nullopt);
    EXPECT_EQ(changements, 1);
    Piece attendue = bureau;
    attendue.volume = 0.8;
    EXPECT_EQ(etat->piecesFactices()->front(), attendue);
}

TEST(Apercu, leReglageDesTouchesDExemple) {
    // Mute wins over the key and the level: plus at 0.7 becomes muet at 0.
    const auto muet = Apercus::reglageTouches(ToucheVolume::plus, 0.7, true, {"Salon"});
    EXPECT_EQ(muet.touche, ToucheVolume::muet);
    EXPECT_EQ(muet.niveau, 0);
    EXPECT_FALSE(muet.maximum);
    // The level is held between 0 and 1: 1.3 becomes 1 and sets maximum, and -0.2 below becomes 0.
    // A room without a name still counts, hence two.
    const auto fort = Apercus::reglageTouches(ToucheVolume::plus, 1.3, false, {"Salon", std::nullopt});
    EXPECT_EQ(fort.niveau, 1);
    EXPECT_TRUE(fort.maximum);
    EXPECT_EQ(fort.pieces(), 2u);
    EXPECT_EQ(Apercus::reglageTouches(ToucheVolume::moins, -0.2, false, {}).niveau, 0);
}

} // namespace
