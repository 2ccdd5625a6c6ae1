// Stopping everything, and the quit.

#include "tests/app/Etat/BancEtat.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using AuralinAirPlay::EtatEnceinte;
using Auralin::EtatPiece;
using Auralin::GenrePiece;
using Auralin::Piece;

namespace AuralinTests {
namespace {

// Adds a count of the stops received by the sender. It covers the whole test, so tests that stop
// several times compare it with an earlier value.
class EtatArret : public BancEtat {
protected:
    long arrets() const {
        const auto appels = envoi->appels();
        return std::count(appels.begin(), appels.end(), Appel::de(Operation::arrete));
    }
};

// The list of the last rooms serves to turn them on again at the next launch. It is emptied only
// when that setting is off; when it is on, stopping must not lose it.
TEST_F(EtatArret, ToutArreterOublieLesDernieresPiecesSeulementSansRepriseAuLancement) {
    for (const bool reprise : {false, true}) {
        SCOPED_TRACE(reprise);
        lance({{"reprendDernieresPieces", reprise}});
        for (const auto* id : {"a", "b", "c"})
            preferences->enregistre({id, std::nullopt, true}, Id(id), false);
        // These two are set by hand because a stop must clear them whatever the setting is.
        etat->captureForcee.regle(true);
        etat->niveauxAvantMuet.regle({{Id("a"), 0.3}});
        nouvellesLignes();
        // The count goes on from the first round of the loop, so the checks below are relative.
        const auto avant = arrets();

        issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
        EXPECT_EQ(nouvellesLignes("tout arrêter"),
                  reprise ? std::vector<std::string>{}
                          : std::vector<std::string>{"tout arrêter : 3 pièce(s) allumée(s) en dernier oubliée(s) "
                                                     "pour le prochain lancement (reprise au lancement désactivée)"});
        EXPECT_EQ(preferences->dernieresPieces().size(), reprise ? 3u : 0u);
        EXPECT_FALSE(etat->captureForcee());
        EXPECT_TRUE(etat->niveauxAvantMuet().empty());
        // Each stop reaches the coordinator, which stops the sender.
        EXPECT_EQ(arrets(), avant + 1);
        issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
        EXPECT_EQ(arrets(), avant + 2);
        // Nothing is left to forget on the second stop, so it logs nothing even with the setting
        // off.
        EXPECT_EQ(nouvellesLignes("tout arrêter"), std::vector<std::string>{});
        // Destroys the state, then runs the tasks still waiting, before the next round launches
        // another one with other settings.
        etat.reset();
        temps.executePrets();
    }
}

// With invented rooms set, a stop edits that list and sends nothing to the speakers.
TEST_F(EtatArret, ToutArreterDansUnApercuNeChangeQueSesPieces) {
    cree();
    const auto allumee = Piece::factice("A", GenrePiece::homePod, EtatPiece::allumee(), 0.5);
    const auto connexion = Piece::factice("B", GenrePiece::homePod, EtatPiece::connexion());
    const auto erreur =
        Piece::factice("C", GenrePiece::autre, EtatPiece::erreur(Auralin::ErreurPiece(Auralin::ErreurPiece::Cas::occupee)));
    etat->piecesFactices.regle(std::vector<Piece>{connexion, erreur, allumee});
    issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
    // Takes its argument by copy, so the original rooms stay as they were and can still be
    // compared.
    auto eteinte = [](Piece piece) {
        piece.etat = EtatPiece::eteinte();
        return piece;
    };
    // The rooms on or connecting become off and the one in error keeps its error. The order of the
    // list, unsorted here, is kept too.
    EXPECT_EQ(etat->piecesFactices(), (std::vector<Piece>{eteinte(connexion), erreur, eteinte(allumee)}));
    EXPECT_EQ(arrets(), 0);
}

// The second quit returns while the first is still waiting for the sender, and it sends no stop of
// its own.
TEST_F(EtatArret, QuitterUneSecondeFoisRevientAussitot) {
    lance();
    auto porte = envoi->retiens(Operation::arrete);
    auto premier = Auralin::lance(temps.executeur(), etat->arretePourQuitter(15s));
    temps.executePrets();
    // The flag is already raised while the sender's stop is held, which is what turns away the
    // requests that follow.
    EXPECT_TRUE(etat->arretCommence());
    auto second = Auralin::lance(temps.executeur(), etat->arretePourQuitter(15s));
    temps.executePrets();
    EXPECT_TRUE(second.estFinie());
    EXPECT_FALSE(premier.estFinie());
    // Nothing acts on the rooms any more.
    issue(Auralin::lance(temps.executeur(), etat->allume(Id("s"))));
    issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
    porte->ouvre();
    issue(premier);
    const auto appels = envoi->appels();
    EXPECT_EQ(std::count(appels.begin(), appels.end(), Appel::allume(Id("s"))), 0);
    // The second quit and the stop asked during the quit added nothing: one stop in all.
    EXPECT_EQ(arrets(), 1);
}

// A sender that never stops must not keep the application from quitting.
TEST_F(EtatArret, UnArretOrdonneQuiNeFinitPasEstLacheApresTrenteSecondes) {
    lance();
    auto porte = envoi->retiens(Operation::arrete);
    nouvellesLignes();
    const auto debut = temps.maintenant();
    auto quitte = Auralin::lance(temps.executeur(), etat->arretePourQuitter(15s));
    // The quit is called with 15 s but keeps waiting past that; it gives up at exactly 30 s, so it
    // must still be pending one nanosecond before.
    temps.avance(30s - 1ns);
    EXPECT_FALSE(quitte.estFinie());
    temps.avance(1ns);
    issue(quitte);
    EXPECT_EQ(temps.maintenant() - debut, 30s);
    EXPECT_EQ(nouvellesLignes("ATTENTION arrêt"),
              (std::vector<std::string>{
                  "ATTENTION arrêt : arrêt ordonné pas fini en 30.00 s, fermeture sans l'attendre"}));
    // Lets the held stop end and runs what follows it while the bench still exists, so no task is
    // left waiting on the gate.
    porte->ouvre();
    temps.executePrets();
}

// Uses a real file, since what matters is what remains on disk once the quit is over.
TEST_F(EtatArret, QuitterEcritLesPiecesQuiAttendaientLEcritureGroupee) {
    // The process number keeps test processes running at the same time apart. The folder is
    // removed first because an earlier process with the same number may have left one.
    const auto dossier = std::filesystem::temp_directory_path() / ("auralin-etat-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dossier);
    const auto fichier = dossier / "preferences.json";
    cree(Auralin::MagasinReglages::fichier(fichier, {}));
    etat->lance();
    preferences->enregistre({"Salon", 0.4, true}, Id("s"), true);
    issue(Auralin::lance(temps.executeur(), etat->arretePourQuitter(15s)));
    std::stringstream contenu;
    // A missing file leaves the text empty, so the search below fails instead of the reading.
    contenu << std::ifstream(fichier).rdbuf();
    // A check that lets the test go on, so the folder is removed even on failure.
    EXPECT_NE(contenu.str().find("Salon"), std::string::npos) << contenu.str();
    std::filesystem::remove_all(dossier);
}

} // namespace
} // namespace AuralinTests
