/*
 * Checks the sentences the panel shows or reads out, word for word in most cases, so a changed
 * wording must be changed here too. Each sentence is built inside en(), which sets the language
 * for the length of one operation. Rooms, failures and settings come from the factice() and
 * Apercus builders, so no speaker is involved. The last test covers the window names, which are
 * matched exactly.
 */
#include "app/Panneau/FenetreRepere.hpp"
#include "app/Panneau/TextesPanneau.hpp"

#include "app/Etat/Apercus.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesSalles.hpp"

#include <gtest/gtest.h>

using namespace Auralin;
using AuralinAirPlay::ExigenceAcces;
using AuralinAirPlay::RaisonNonPriseEnCharge;

namespace {

// Runs the operation in the given language and hands back its result, whatever its type. The text
// has to be built inside the operation: a sentence made before the call would not be in that
// language.
template <typename Operation> auto en(Langue langue, Operation operation) {
    return Texte::enLangue(langue, operation);
}

TEST(TextesPanneau, lExplicationDuRefusDAccesSelonLeGenre) {
    const auto refus = EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::accesRefuse));
    const std::string maison = "Salon doesn’t accept this computer. In the speaker’s settings, let “Anyone on the "
                               "same network” play to it.";
    // These three kinds share one explanation, which tells the user which setting to change; the
    // kind "autre" below gets the general error sentence instead.
    for (GenrePiece genre : {GenrePiece::homePod, GenrePiece::paire, GenrePiece::appleTV})
        EXPECT_EQ(en(Langue::anglais, [&] { return Texte::explication(Piece::factice("Salon", genre, refus), {}); }),
                  maison);
    const auto autre = Piece::factice("Salon", GenrePiece::autre, refus);
    EXPECT_EQ(en(Langue::anglais, [&] { return Texte::explication(autre, {}); }),
              en(Langue::anglais, [&] { return Texte::erreur(ErreurPiece(ErreurPiece::Cas::accesRefuse)); }));

    // A restricted speaker, unsupported or failed, of any kind; the name given replaces the room's.
    const auto restreinte = Piece::factice(
        "Salon", GenrePiece::autre,
        EtatPiece::nonPriseEnCharge(ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison)));
    // The first five letters of maison are "Salon", so this expects the same sentence with the
    // given name in their place. The restriction decides the wording here: the kind is "autre",
    // which got the general sentence for a refused access.
    EXPECT_EQ(en(Langue::anglais, [&] { return Texte::explication(restreinte, std::string("Cuisine")); }),
              "Cuisine" + maison.substr(5));
}

TEST(TextesPanneau, lEtatLuNeContientAucuneExplicationHorsDesErreurs) {
    struct Cas {
        Piece piece;
        std::string attendu;
    };
    // This room is both absent from the network and waiting. The third case below, absent without
    // waiting, reads "not on the network", so waiting comes first when both hold.
    auto attente = Piece::factice("Salon", GenrePiece::homePod, EtatPiece::eteinte(), 0.5, std::nullopt, false, true);
    // A volume of 0.125 is 12.5% and is read as 13%. A room that is on without a known volume
    // reads just "On", with no percentage.
    const std::vector<Cas> cas{
        {attente, "Off, waiting for music"},
        {Piece::factice("Salon", GenrePiece::homePod, EtatPiece::eteinte()), "Off"},
        {Piece::factice("Salon", GenrePiece::homePod, EtatPiece::eteinte(), 0.5, std::nullopt, false),
         "Off, not on the network"},
        {Piece::factice("Salon", GenrePiece::homePod, EtatPiece::connexion()), "Connecting…"},
        {Piece::factice("Salon", GenrePiece::homePod, EtatPiece::allumee(), 0.125), "On, volume 13%"},
        {Piece::factice("Salon", GenrePiece::homePod, EtatPiece::allumee()), "On"},
        {Piece::factice("Salon", GenrePiece::autre, EtatPiece::nonPriseEnCharge(ExigenceAcces::motDePasse())),
         "Protected by a password."},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(en(Langue::anglais, [&] { return Texte::etatLu(c.piece); }), c.attendu);
        // An unsupported room reads its reason as its state, so the rule below, that there is
        // nothing more to explain, is checked for the other states.
        if (c.piece.etat.cas() == EtatPiece::Cas::nonPriseEnCharge) continue;
        EXPECT_FALSE(Texte::explication(c.piece, {}));
    }
}

TEST(TextesPanneau, echecsStatistiquesEtDestination) {
    // Without an app name the sentence falls back to "l'app".
    EXPECT_EQ(en(Langue::francais, [] { return Texte::echecCapture(Apercus::echecSansSon(), std::nullopt); }),
              "Auralin ne reçoit aucun son de l’app. Vérifiez où va son son dans les réglages du son.");
    // This failure keeps the general wording even though a name is passed.
    EXPECT_EQ(en(Langue::anglais, [] { return Texte::echecCapture(Apercus::echecPanne(), "Spotify"); }),
              "Auralin can’t capture the app’s sound.");

    StatistiquesPiece s;
    s.paquetsEnvoyes = 12345;
    // A rate of zero is still written out; the line is replaced as a whole only when there are no
    // statistics at all, as checked further down.
    s.tauxReemission = 0;
    EXPECT_EQ(en(Langue::anglais, [&] { return Texte::statistiques(s); }), "Packets: 12,345 · Resent: 0%");
    // The rate is a fraction, shown as a percentage: 0.0123 becomes 1.23, with a comma in French.
    // Searching for the digits alone leaves the rest of the sentence free.
    s.tauxReemission = 0.0123;
    const auto francais = en(Langue::francais, [&] { return Texte::statistiques(s); });
    EXPECT_NE(francais.find("1,23"), std::string::npos) << francais;
    EXPECT_EQ(en(Langue::anglais, [] { return Texte::statistiques(std::nullopt); }), "No packets sent yet");

    // One room whose name is unknown is called "Saved room"; from two rooms on, the text gives
    // their number.
    const auto une = Apercus::reglageTouches(ToucheVolume::plus, 0.5, false, {std::nullopt});
    EXPECT_EQ(en(Langue::anglais, [&] { return Texte::destination(une); }), "Saved room");
    const auto deux = Apercus::reglageTouches(ToucheVolume::plus, 0.5, false, {"A", "B"});
    EXPECT_EQ(en(Langue::anglais, [&] { return Texte::destination(deux); }), "2 rooms");
}

TEST(TextesPanneau, laVersionNommeLaConstructionOuNeDitRien) {
    EXPECT_EQ(en(Langue::anglais, [] { return Texte::version("1.2", "3f2c9a1"); }), "Version 1.2 (3f2c9a1)");
    EXPECT_EQ(en(Langue::francais, [] { return Texte::version("1.2", "3f2c9a1"); }), "Version 1.2 (3f2c9a1)");
    // A build that did not know its revision gives no version at all, not half of one.
    EXPECT_EQ(Texte::version("1.2", ""), std::nullopt);
    EXPECT_EQ(Texte::version("", "3f2c9a1"), std::nullopt);
    // The program's own: this build comes from a git checkout.
    const auto programme = Texte::version();
    // Stops here when there is no version, since the checks below read through the optional.
    ASSERT_TRUE(programme);
    // rfind() with position 0 can match at the start only, so this is a test of the prefix. The
    // closing bracket shows that the revision is there too.
    EXPECT_EQ(programme->rfind("Version ", 0), 0u) << *programme;
    EXPECT_EQ(programme->back(), ')') << *programme;
}

TEST(TextesPanneau, ceQueRepriseChaqueBibliotheque) {
    EXPECT_EQ(en(Langue::anglais, [] { return Texte::repris(Mentions::Reprise::decouverteEnceintes, "Avahi"); }),
              "Auralin finds your speakers with Avahi.");
    EXPECT_EQ(en(Langue::francais, [] { return Texte::repris(Mentions::Reprise::touchesVolume, "libxcb"); }),
              "Auralin écoute les touches de volume avec libxcb.");
    // Every library credited says, in each language, what the program takes from it, naming it.
    for (const auto langue : toutesLesLangues)
        for (const auto& bibliotheque : Mentions::chargees().bibliotheques) {
            // Covers each pair of language and credited library, so a new library or language is
            // tested without a change here. The sentence must contain the library's name as it is
            // credited.
            const auto phrase = en(langue, [&] { return Texte::repris(bibliotheque.reprise, bibliotheque.nom); });
            EXPECT_NE(phrase.find(bibliotheque.nom), std::string::npos) << phrase;
        }
}

TEST(FenetreRepere, nomsExactsSeulement) {
    // Names are compared with their case: "Panneau" is refused although "panneau" is the name of a
    // window.
    EXPECT_EQ(fenetreRepereDepuis("premierLancement"), FenetreRepere::premierLancement);
    EXPECT_FALSE(fenetreRepereDepuis("Panneau"));
    EXPECT_EQ(repere(FenetreRepere::panneau), "panneau");
    EXPECT_EQ(repere(FenetreRepere::indicateur), "panneau.indicateur");
}

} // namespace
