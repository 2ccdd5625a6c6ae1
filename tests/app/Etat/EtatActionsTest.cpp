// Turning one room on and off while earlier requests on it still await the sender.

#include "tests/app/Etat/BancEtat.hpp"

#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/ReactionErreur.hpp"

using namespace std::chrono_literals;
using AuralinAirPlay::ErreurAirPlay;
using Cas = Auralin::Etat::IssueAllumage::Cas;

namespace AuralinTests {
namespace {

// Shared ending of the lines logged when a newer request on the same room, off or on, overtakes a
// switch-on.
const std::string plusRecente = "demande plus récente sur cette pièce (éteindre ou rallumer)";

// Builds the line expected after a failed attempt. The description and the advice are taken from
// the application, so these tests check the attempt number and the layout and leave the wording of
// the advice to the error table. A first failure begins with « allume « Salon » : échec (essai 1),
// ».
std::string echec(int essai, const ErreurAirPlay& erreur) {
    return "allume « Salon » : échec (essai " + std::to_string(essai) + "), " + erreur.description() + " ; " +
           Auralin::reaction(erreur).conseil;
}

// Starts each test with the state launched and one speaker, Salon, already discovered and not yet
// turned on.
class EtatActions : public BancEtat {
protected:
    // The order matters: the state is launched before the speaker is published, then the ready
    // tasks run so that the discovery is handled. The last call discards the lines logged so far,
    // which leaves the tests with their own lines only.
    void SetUp() override {
        BancEtat::SetUp();
        lance();
        envoi->publieEnceintes({enceinte("s", "Salon")});
        temps.executePrets();
        nouvellesLignes();
    }

    const Id salon{"s"};
};

// The level must reach the sender before the switch-on, or the speaker would start playing at
// whatever level it had.
TEST_F(EtatActions, LeNiveauDeDepartPasseAvantLAllumageEtLaPieceEstRetenue) {
    struct Essai {
        // Empty when nothing is retained for the room; the starting level is then 0.25 and a line
        // says so.
        std::optional<double> retenu;
        double niveau;
        std::vector<std::string> lignes;
    };
    // The cases run in this order on one state: the first needs a room without a record, and
    // turning it on creates one.
    for (const auto& e : {Essai{std::nullopt, 0.25,
                                {"allume « Salon » : aucun volume retenu, volume de départ 0.25",
                                 "allume « Salon » : prête en 0.00 s"}},
                          Essai{0.4, 0.4, {"allume « Salon » : prête en 0.00 s"}}}) {
        SCOPED_TRACE(e.niveau);
        if (e.retenu) preferences->enregistre({"Salon", e.retenu}, salon, false);
        // The list of calls keeps growing across the cases, so its size is noted here and only the
        // calls made after it are compared.
        const auto appelsAvant = envoi->appels().size();
        EXPECT_EQ(issue(allume("s")), Issue::allumee());
        const auto appels = envoi->appels();
        EXPECT_EQ(std::vector<Appel>(appels.begin() + static_cast<std::ptrdiff_t>(appelsAvant), appels.end()),
                  (std::vector<Appel>{Appel::regleVolume(e.niveau, salon), Appel::allume(salon)}));
        EXPECT_EQ(nouvellesLignes("allume"), e.lignes);
        const auto piece = retenue("s");
        ASSERT_TRUE(piece);
        EXPECT_TRUE(piece->allumee);
        EXPECT_EQ(piece->genre, Auralin::GenrePiece::homePod);
        // The default level is sent but not retained: after the first case the record still has no
        // volume, not 0.25.
        EXPECT_EQ(piece->volume, e.retenu);
        // A room retained for the first time is seen now; an existing record keeps its date.
        EXPECT_EQ(piece->vueLe.has_value(), !e.retenu);
    }
}

// When the starting level is refused the switch-on is never sent, since the room would play at an
// unknown level.
TEST_F(EtatActions, UnNiveauRefuseLaissePieceEteinte) {
    const auto refus = ErreurAirPlay::etatInvalide("volume non fini : nan");
    envoi->repond(Operation::regleVolume, refus);
    EXPECT_EQ(issue(allume("s")), Issue::echec(refus));
    // The level is the last call received, which shows that no switch-on followed it.
    EXPECT_EQ(envoi->appels().back(), Appel::regleVolume(0.25, salon));
    EXPECT_EQ(nouvellesLignes("allume"),
              (std::vector<std::string>{"allume « Salon » : refusé, le volume de départ 0.25 n'est pas accepté (" +
                                        refus.description() +
                                        ") ; pièce laissée éteinte plutôt qu'allumée au volume de l'enceinte"}));
    // The same error is kept twice, as the failure of the room and as the failure of its volume.
    EXPECT_EQ(etat->erreursRetenues().at(salon), refus);
    EXPECT_EQ(etat->erreursVolume().at(salon), refus);
    // A room that never came on gets no record.
    EXPECT_FALSE(retenue("s"));
}

// Only introuvable earns a second attempt. The other failures end the request at once, and a
// cancellation is reported as abandoned and leaves no error.
TEST_F(EtatActions, SeulIntrouvableEstEssayeUneSecondeFoisDeuxSecondesPlusTard) {
    const auto introuvable = ErreurAirPlay::introuvable();
    const auto occupee = ErreurAirPlay::occupee();
    struct Essai {
        const char* nom;
        // One answer per switch-on expected, in order; an empty one means success. Its size is
        // therefore also the number of attempts.
        std::vector<std::optional<ErreurAirPlay>> reponses;
        Issue issue;
        std::vector<std::string> lignes;
        // The error still held for the room at the end. The cases share one state, so the success
        // clears the error left by the case before it, and the cancellation ends with none
        // although occupee was held until then.
        std::optional<ErreurAirPlay> gardee;
    };
    const std::vector<Essai> essais{
        {"deux fois introuvable",
         {introuvable, introuvable},
         Issue::echec(introuvable),
         {echec(1, introuvable), echec(2, introuvable)},
         introuvable},
        // The time of the second attempt counts from the first, the wait included.
        {"introuvable puis prête",
         {introuvable, std::nullopt},
         Issue::allumee(),
         {echec(1, introuvable), "allume « Salon » : prête en 2.00 s"},
         std::nullopt},
        {"occupée", {occupee}, Issue::echec(occupee), {echec(1, occupee)}, occupee},
        {"annulée", {ErreurAirPlay::annulee()}, Issue::abandonnee(), {echec(1, ErreurAirPlay::annulee())}, std::nullopt},
    };
    // With a retained volume, the line about the default level is not logged and the expected
    // lines hold the attempts alone.
    preferences->enregistre({"Salon", 0.5}, salon, false);
    for (const auto& e : essais) {
        SCOPED_TRACE(e.nom);
        for (const auto& reponse : e.reponses)
            envoi->repond(Operation::allume, reponse);
        const auto appelsAvant = envoi->appels().size();
        auto tache = allume("s");
        // One nanosecond short of the two seconds, so that a second attempt sent too early shows
        // in the next count.
        temps.avance(2s - 1ns);
        EXPECT_EQ(envoi->appels().size(), appelsAvant + 2); // the level, the first attempt
        temps.avance(1ns);
        EXPECT_EQ(issue(tache), e.issue);
        // The level is sent once per request and not again for the second attempt: two answers
        // make three calls, one answer makes two.
        EXPECT_EQ(envoi->appels().size(), appelsAvant + 1 + e.reponses.size());
        EXPECT_EQ(nouvellesLignes("allume"), e.lignes);
        const auto& gardees = etat->erreursRetenues();
        // The presence is tested first because at throws on a missing key.
        EXPECT_EQ(gardees.contains(salon) ? std::optional(gardees.at(salon)) : std::nullopt, e.gardee);
    }
}

// A request waiting for its second attempt must give up as soon as something says the room should
// not come on.
TEST_F(EtatActions, CeQuiInterromptLAttenteDuSecondEssai) {
    enum class Interruption { eteindre, toutArreter, quitter };
    struct Essai {
        Interruption interruption;
        std::string raison;
    };
    // Quitting has to stay last: once it has begun the state no longer turns rooms on, so a case
    // placed after it could not make its first attempt.
    const std::vector<Essai> essais{
        {Interruption::eteindre, plusRecente},
        {Interruption::toutArreter, "« tout arrêter » demandé"},
        {Interruption::quitter, "fermeture de l'app"},
    };
    preferences->enregistre({"Salon", 0.5}, salon, false);
    // Number of switch-ons expected since the start of the test, because the sender's calls add up
    // over the cases.
    long allumages = 0;
    for (const auto& e : essais) {
        SCOPED_TRACE(e.raison);
        envoi->repond(Operation::allume, ErreurAirPlay::introuvable());
        auto tache = allume("s");
        ++allumages;
        // Halfway through the two seconds: the first attempt has failed and the second is not yet
        // due.
        temps.avance(1s);
        Auralin::Tache<void> interruption;
        switch (e.interruption) {
        case Interruption::eteindre: interruption = eteins("s"); break;
        case Interruption::toutArreter:
            interruption = Auralin::lance(temps.executeur(), etat->arreteTout(15s));
            break;
        case Interruption::quitter:
            interruption = Auralin::lance(temps.executeur(), etat->arretePourQuitter(15s));
            break;
        }
        EXPECT_EQ(issue(tache), Issue::abandonnee());
        issue(interruption);
        const auto lignesAllume = nouvellesLignes("allume");
        // Stops the test before the second line is read, as the index would be out of range if
        // only the first failure had been logged.
        ASSERT_EQ(lignesAllume.size(), 2u);
        EXPECT_EQ(lignesAllume[1], "allume « Salon » : second essai abandonné, " + e.raison + " pendant l'attente");
        // The first attempt only.
        const auto appels = envoi->appels();
        EXPECT_EQ(std::count(appels.begin(), appels.end(), Appel::allume(salon)), allumages);
        // An abandoned request does not leave the first attempt's introuvable on the room.
        EXPECT_FALSE(etat->erreursRetenues().contains(salon));
    }
}

// The off is asked and finishes while the switch-on is still held at the sender. Whatever the
// sender then answers, the room must end off.
TEST_F(EtatActions, EteindrePendantLAllumageLEmporte) {
    struct Essai {
        std::optional<ErreurAirPlay> reponse;
        std::vector<std::string> lignes;
        // Two when the switch-on succeeds, one from the off itself and one sent again by the
        // overtaken request; one when it fails, as there is nothing to undo.
        int extinctions;
    };
    const auto introuvable = ErreurAirPlay::introuvable();
    for (const auto& e : {
             Essai{std::nullopt,
                   {"allume « Salon » : prête en 1.00 s, mais " + plusRecente +
                    " : réteinte (l'extinction a pu passer avant l'allumage)"},
                   2},
             Essai{introuvable, {echec(1, introuvable), "allume « Salon » : pas d'autre essai, " + plusRecente}, 1},
         }) {
        SCOPED_TRACE(e.extinctions);
        preferences->enregistre({"Salon", 0.5}, salon, false);
        // Holds the sender's answer to the switch-on until the gate is opened with a result.
        auto porte = envoi->retiens(Operation::allume);
        auto allumage = allume("s");
        auto extinction = eteins("s");
        issue(extinction);
        EXPECT_EQ(nouvellesLignes(), (std::vector<std::string>{"eteins « Salon » : libérée en 0.00 s"}));
        // Gives the held switch-on a measurable length, the 1.00 s of the expected line.
        temps.avance(1s);
        porte->ouvre(e.reponse);
        EXPECT_EQ(issue(allumage), Issue::abandonnee());
        EXPECT_EQ(nouvellesLignes("allume"), e.lignes);
        const auto appels = envoi->appels();
        // Looks only at the last calls, as many as the offs expected. If the repeated off came
        // before the switch-on, or were missing, the count would fall short.
        EXPECT_EQ(std::count(appels.end() - e.extinctions, appels.end(), Appel::eteins(salon)), e.extinctions);
        EXPECT_FALSE(etat->erreursRetenues().contains(salon));
        EXPECT_FALSE(retenue("s")->allumee);
    }
}

// Covers the two moments at which a newer switch-on can overtake an older one: before the older
// has asked the sender to turn on, and after.
TEST_F(EtatActions, DeuxAllumagesDeSuiteLePlusRecentGagne) {
    preferences->enregistre({"Salon", 0.5}, salon, false);
    // The older one still sets its level when the newer one is asked.
    auto niveau = envoi->retiens(Operation::regleVolume);
    auto ancien = allume("s");
    auto recent = allume("s");
    niveau->ouvre();
    EXPECT_EQ(issue(ancien), Issue::abandonnee());
    EXPECT_EQ(issue(recent), Issue::allumee());
    // The older request gives up without turning on, and its line is expected after the newer
    // one's.
    EXPECT_EQ(nouvellesLignes("allume"), (std::vector<std::string>{"allume « Salon » : prête en 0.00 s",
                                                                    "allume « Salon » : abandonné, " + plusRecente}));

    // The older one's switch-on already under way.
    auto premier = envoi->retiens(Operation::allume);
    // Gates serve the calls in the order they were taken: the first holds the older switch-on and
    // this one the newer, so each can be answered separately.
    auto second = envoi->retiens(Operation::allume);
    ancien = allume("s");
    recent = allume("s");
    premier->ouvre();
    EXPECT_EQ(issue(ancien), Issue::abandonnee());
    second->ouvre();
    EXPECT_EQ(issue(recent), Issue::allumee());
    // A late success followed by another switch-on is not reported as turned off again, unlike one
    // overtaken by an off: the newer request wants the same state.
    EXPECT_EQ(nouvellesLignes("allume"), (std::vector<std::string>{"allume « Salon » : prête en 0.00 s, un allumage "
                                                                    "plus récent suit",
                                                                    "allume « Salon » : prête en 0.00 s"}));
    EXPECT_TRUE(retenue("s")->allumee);
}

// Stopping everything counts as a newer wish for a room that is still coming on, so a late success
// is undone.
TEST_F(EtatActions, ToutArreterPendantLAllumageReteintLEnceinte) {
    preferences->enregistre({"Salon", 0.5}, salon, false);
    auto porte = envoi->retiens(Operation::allume);
    // The stop may use up time of the test clock while the switch-on is held, so the length in the
    // expected line is computed from this instant and not written as a constant.
    const auto debut = temps.maintenant();
    auto allumage = allume("s");
    issue(Auralin::lance(temps.executeur(), etat->arreteTout(15s)));
    porte->ouvre();
    EXPECT_EQ(issue(allumage), Issue::abandonnee());
    EXPECT_EQ(nouvellesLignes("allume"),
              (std::vector<std::string>{"allume « Salon » : prête en " + Auralin::libelle(temps.maintenant() - debut) +
                                        ", mais « tout arrêter » demandé : réteinte (l'extinction a pu passer avant "
                                        "l'allumage)"}));
    // The off comes after the stop and after the switch-on, which makes it the last word on the
    // speaker.
    EXPECT_EQ(envoi->appels().back(), Appel::eteins(salon));
    EXPECT_FALSE(retenue("s")->allumee);
}

// The three fields are filled directly, as if the room had been muted, had a pending level and had
// failed.
TEST_F(EtatActions, EteindreOublieLeNiveauDAvantLeMuetEtLeVolumeDemande) {
    etat->niveauxAvantMuet.regle({{salon, 0.6}});
    etat->volumesDemandes.regle({{salon, 0.3}});
    etat->erreursRetenues.regle({{salon, ErreurAirPlay::occupee()}});
    issue(eteins("s"));
    EXPECT_TRUE(etat->niveauxAvantMuet().empty());
    EXPECT_TRUE(etat->volumesDemandes().empty());
    EXPECT_TRUE(etat->erreursRetenues().empty());
    const auto piece = retenue("s");
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->allumee);
    EXPECT_EQ(piece->nom, "Salon");
    // Neither the 0.6 from before the mute nor the 0.3 asked for is saved into the record: the off
    // drops them.
    EXPECT_EQ(piece->volume, std::nullopt);
}

} // namespace
} // namespace AuralinTests
