// Pictures of the preview scenes in both appearances and both languages, written to the test build's folder
// to be looked at: the panel and its options menu, as a user sees them.

#include "tests/app/Panneau/ScenePanneau.hpp"

#include "app/Etat/Apercus.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <functional>

using namespace Auralin;

namespace {

struct ScenePreparee {
    const char* nom;
    std::function<std::shared_ptr<Etat>(asio::any_io_executor)> etat;
};

TEST(CapturesScenes, chaqueSceneDansLesDeuxApparencesEtLesDeuxLangues) {
    const std::vector<ScenePreparee> scenes{
        {"premierLancement", Etat::apercuPremierLancement},
        {"refus", Etat::apercuRefus},
        {"rienNeJoue", Etat::apercuRienNeJoue},
        {"echecCapture",
         [](asio::any_io_executor principal) {
             auto etat = Etat::apercuRefus(std::move(principal));
             etat->captureFactice.regle(EtatCapture::echec(Apercus::echecSansSon()));
             etat->erreurEnEcoute.regle(ErreurEnEcoute::rienNeJoue());
             return etat;
         }},
    };
    for (const char* apparence : {"claire", "sombre"})
        for (const char* langue : {"en", "fr"}) {
            setenv("AURALIN_APPARENCE", apparence, 1);
            setenv("LANGUAGE", langue, 1);
            for (const ScenePreparee& scene : scenes) {
                AuralinTests::ScenePanneau ecran;
                ecran.installe(AppSuivie::spotify);
                ecran.montre(scene.etat(ecran.principal.executeur()));
                ecran.capture(QString::fromLatin1(scene.nom) + u'-' + QLatin1String(apparence) + u'-' +
                              QLatin1String(langue));
            }
        }
    unsetenv("AURALIN_APPARENCE");
    unsetenv("LANGUAGE");
}

} // namespace
