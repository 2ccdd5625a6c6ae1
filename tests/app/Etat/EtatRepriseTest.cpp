// Turning the last rooms back on after launch, on virtual time: only once the followed app really plays, with
// a back-off between attempts, a wait for a speaker that is away, and an end 600 s after launch.

#include "tests/app/Etat/BancEtat.hpp"

#include <chrono>

using namespace std::chrono_literals;
using Auralin::Duree;
using AuralinAirPlay::ErreurAirPlay;

namespace AuralinTests {
namespace {

class EtatReprise : public BancEtat {
protected:
    const Id salon{"SALON"};

    // Salon was on at the last run and the option is on; Musique's player says it plays and its sound comes
    // out here.
    void lanceAvecMusiqueQuiJoue(bool salonVu = true) {
        preferences->regleReprendDernieresPieces(true);
        retiens(salon, "Salon");
        lecteurs.etatsLus[AppEnEcoute::musique] = "Playing";
        lecteurs.ouvre(AppEnEcoute::musique, 20);
        cree();
        lance();
        if (salonVu) envoi->publieEnceintes({enceinte(salon, "Salon")});
        clients({{2, "rhythmbox"}});
    }

    std::vector<Duree> essais() const { return instantsDe("reprise « Salon » : la source joue, allumage"); }
};

TEST_F(EtatReprise, AuLancementSelonLOptionEtLesPiecesRetenues) {
    const struct {
        bool option;
        int pieces;
        std::vector<std::string> attendues;
    } cas[] = {
        {false, 3, {"reprise au lancement désactivée : 3 pièce(s) allumée(s) en dernier, pas rallumée(s)"}},
        {false, 0, {}},
        {true, 0, {"reprise au lancement : aucune pièce allumée en dernier"}},
        {true,
         2,
         {"reprise au lancement : 2 pièce(s) à reprendre quand la source jouera vraiment (dite en lecture, "
          "ou "
          "2.00 s de son non nul capté), pendant 600.00 s (« Cuisine », « Salon »)"}},
    };
    for (const auto& c : cas) {
        quitte();
        son = std::make_shared<SonScripte>();
        preferences = Auralin::Preferences::cree(temps.executeur(), Auralin::MagasinReglages::memoire());
        preferences->regleReprendDernieresPieces(c.option);
        const char* noms[] = {"Salon", "Cuisine", "Bureau"};
        for (int i = 0; i < c.pieces; ++i)
            retiens(Id(std::string("ID") + char('A' + i)), noms[i]);
        lignes.clear();
        cree();
        lance();
        EXPECT_EQ(lignesQui("reprise"), c.attendues) << c.option << " " << c.pieces;
        EXPECT_EQ(etat->aReprendre().size(), c.option ? static_cast<std::size_t>(c.pieces) : 0u);
    }
}

TEST_F(EtatReprise, LesEssaisReculentJusquALExpirationSixCentsSecondesApresLeLancement) {
    for (int i = 0; i < 20; ++i)
        envoi->repond(Operation::allume, ErreurAirPlay::introuvable());
    lanceAvecMusiqueQuiJoue();
    temps.avance(700s);

    const auto debuts = essais();
    ASSERT_EQ(debuts.size(), 6u) << journal();
    std::vector<Duree> ecarts;
    for (const auto debut : debuts)
        ecarts.push_back(debut - debuts.front());
    EXPECT_EQ(ecarts, (std::vector<Duree>{0s, 15s, 45s, 105s, 225s, 465s}));
    EXPECT_EQ(lignesQui("reprise « Salon » : la source joue").front(),
              "reprise « Salon » : la source joue, allumage (essai de reprise n°1 ; dite en lecture par la "
              "source)");
    EXPECT_TRUE(
        ecrite("reprise « Salon » : introuvable, mais revue pendant l'essai ; nouvel essai dans 30.00 s au "
               "plus tôt"))
        << journal();
    // Not found is never shown on the room while it waits.
    EXPECT_FALSE(etat->erreursRetenues().contains(salon));

    EXPECT_EQ(instantsDe("reprise au lancement : attente expirée"), std::vector<Duree>{600s});
    EXPECT_TRUE(
        ecrite("reprise au lancement : attente expirée 600.00 s après le lancement ; 1 pièce(s) plus à "
               "reprendre (« Salon »)"));
    EXPECT_TRUE(etat->aReprendre().empty());
}

TEST_F(EtatReprise, SansRienDireLAppDoitSortirDeuxSecondesDeSonNonNul) {
    preferences->regleReprendDernieresPieces(true);
    retiens(salon, "Salon");
    cree();
    lance();
    envoi->publieEnceintes({enceinte(salon, "Salon")});
    etat->captureForcee.regle(true);
    clients({{2, "rhythmbox"}});
    ASSERT_TRUE(jusqua([&] { return etat->capture().cas() == Auralin::EtatCapture::Cas::active; }))
        << journal();
    // A second of frames in 10 ms cycles, as the sound server delivers them: the level is measured per
    // second.
    const auto seconde = [&](float valeur) {
        for (int i = 0; i < 100; ++i)
            prises.back()->cycle(480, valeur);
    };
    seconde(0.5f);
    temps.avance(1500ms);
    EXPECT_TRUE(essais().empty());
    // One tick without sound starts the 2 s again.
    seconde(0.0f);
    temps.avance(500ms);
    seconde(0.5f);
    const auto retour = temps.ecoule();
    temps.avance(5s);

    ASSERT_EQ(essais().size(), 1u) << journal();
    EXPECT_GE(essais()[0] - retour, 2s);
    EXPECT_LE(essais()[0] - retour, 2500ms);
    EXPECT_EQ(lignesQui("reprise « Salon » : la source joue").front(),
              "reprise « Salon » : la source joue, allumage (essai de reprise n°1 ; son non nul capté depuis "
              "2.00 s)");
    EXPECT_EQ(
        lignesQui(
            "reprise au lancement : « com.apple.Music » sort du son sans s'être dite en lecture : pas de "
            "rallumage tant qu'elle ne le dit pas ou que 2.00 s de son non nul ne sont pas captés")
            .size(),
        1u)
        << journal();
    EXPECT_TRUE(ecrite("reprise « Salon » : rallumée"));
}

// The loop that times the captured sound sleeps while nothing is captured: a capture that starts after a
// long rest still wakes it, and the resume comes 2 s of sound later, as it always did.
TEST_F(EtatReprise, LeSonCapteApresUnLongReposReprendToujours) {
    preferences->regleReprendDernieresPieces(true);
    retiens(salon, "Salon");
    cree();
    lance();
    envoi->publieEnceintes({enceinte(salon, "Salon")});
    temps.avance(60s);
    etat->captureForcee.regle(true);
    clients({{2, "rhythmbox"}});
    ASSERT_TRUE(jusqua([&] { return etat->capture().cas() == Auralin::EtatCapture::Cas::active; }))
        << journal();
    for (int i = 0; i < 100; ++i)
        prises.back()->cycle(480, 0.5f);
    const auto son = temps.ecoule();
    temps.avance(5s);
    ASSERT_EQ(essais().size(), 1u) << journal();
    EXPECT_GE(essais()[0] - son, 2s);
    EXPECT_LE(essais()[0] - son, 2500ms);
}

TEST_F(EtatReprise, UneEnceinteAbsenteDuReseauAttendDEtreRevue) {
    envoi->repond(Operation::allume, ErreurAirPlay::introuvable());
    envoi->repond(Operation::allume, ErreurAirPlay::introuvable());
    lanceAvecMusiqueQuiJoue(/*salonVu=*/false);
    temps.avance(3s);
    EXPECT_TRUE(ecrite("reprise « Salon » : absente du réseau, nouvel essai quand elle réapparaîtra"))
        << journal();
    EXPECT_TRUE(etat->aReprendre().at(salon).attendReapparition);
    EXPECT_EQ(etat->etatReprise(), (std::vector<Auralin::Etat::LigneReprise>{{"Salon", true, 1}}));

    // Seen again 5 s after the first attempt began: the next one waits for the 15 s back-off.
    temps.avance(2s);
    envoi->publieEnceintes({enceinte(salon, "Salon")});
    temps.avance(20s);
    EXPECT_TRUE(ecrite("reprise « Salon » : revue sur le réseau, nouvel essai dès que la source joue"))
        << journal();
    const auto debuts = essais();
    ASSERT_EQ(debuts.size(), 2u) << journal();
    EXPECT_EQ(debuts[1] - debuts[0], 15s);
    EXPECT_TRUE(ecrite("reprise « Salon » : rallumée"));
    EXPECT_TRUE(etat->aReprendre().empty());
}

TEST_F(EtatReprise, UneAutreErreurSortDeLaRepriseEtResteMontree) {
    envoi->repond(Operation::allume, ErreurAirPlay::occupee());
    lanceAvecMusiqueQuiJoue();
    temps.avance(60s);
    EXPECT_EQ(essais().size(), 1u);
    EXPECT_TRUE(ecrite("reprise « Salon » : échec (" + ErreurAirPlay::occupee().description() +
                       "), sortie de la reprise ; l'erreur reste montrée"))
        << journal();
    EXPECT_TRUE(etat->aReprendre().empty());
    EXPECT_EQ(etat->erreursRetenues().at(salon), ErreurAirPlay::occupee());
}

// Nothing plays, so every room waits. Numbers are read by value and case is set aside; names that differ
// only in case keep the order of the waiting list.
TEST_F(EtatReprise, LaListeSuitLesNomsEtGardeLOrdreDesNomsEgauxSansLaCasse) {
    preferences->regleReprendDernieresPieces(true);
    const std::vector<std::pair<std::string, std::string>> pieces{
        {"A", "pièce 10"}, {"B", "Cuisine"}, {"C", "Pièce 2"}, {"D", "cuisine"}, {"E", "CUISINE"}};
    for (const auto& [id, nom] : pieces)
        retiens(Id(id), nom);
    cree();
    lance();

    std::vector<std::string> cuisines;
    for (const auto& [id, suivi] : etat->aReprendre())
        if (const auto nom = etat->nomDe(id); nom != "Pièce 2" && nom != "pièce 10") cuisines.push_back(nom);
    std::vector<std::string> noms;
    for (const auto& ligne : etat->etatReprise())
        noms.push_back(ligne.nom);
    auto attendus = cuisines;
    attendus.insert(attendus.end(), {"Pièce 2", "pièce 10"});
    EXPECT_EQ(noms, attendus);
}

TEST_F(EtatReprise, ToutArreterRetireLesPiecesQuiAttendent) {
    preferences->regleReprendDernieresPieces(true);
    retiens(salon, "Salon");
    retiens(Id("CUISINE"), "Cuisine");
    cree();
    lance();
    // Nothing plays: both rooms wait.
    ASSERT_EQ(etat->aReprendre().size(), 2u);
    EXPECT_EQ(etat->expirationReprise(), Auralin::Etat::expirationRepriseParDefaut);
    issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
    EXPECT_EQ(lignesQui("reprise : "), std::vector<std::string>{"reprise : 2 pièce(s) retirée(s) (tout arrêter)"});
    EXPECT_TRUE(etat->aReprendre().empty());
    // Nothing waits any more: a second stop says nothing of the resume, and the expiry finds nothing.
    issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
    temps.avance(700s);
    EXPECT_EQ(lignesQui("reprise : ").size(), 1u);
    EXPECT_TRUE(lignesQui("reprise au lancement : attente expirée").empty()) << journal();
}

TEST_F(EtatReprise, DecocherLOptionPendantUnEssaiLAbandonne) {
    auto porte = envoi->retiens(Operation::allume);
    lanceAvecMusiqueQuiJoue();
    temps.avance(1s);
    ASSERT_EQ(essais().size(), 1u) << journal();
    etat->regleReprise(false);
    EXPECT_TRUE(ecrite("préférence « reprendre les dernières pièces » : non"));
    EXPECT_TRUE(
        ecrite("reprise au lancement : décochée ; 1 pièce(s) plus à reprendre (« Salon »), 1 essai(s) en "
               "cours abandonné(s)"))
        << journal();
    // The speaker comes on all the same: it is turned off again.
    porte->ouvre(std::nullopt);
    temps.avance(1s);
    EXPECT_TRUE(ecrite("reprise « Salon » : abandonnée, une demande plus récente l'emporte")) << journal();
    EXPECT_EQ(envoi->appels().back(), EnvoiAudioDoublure::Appel::eteins(salon));
    EXPECT_FALSE(preferences->reprendDernieresPieces());
}

} // namespace
} // namespace AuralinTests
