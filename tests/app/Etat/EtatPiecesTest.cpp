// The room list: which rooms are listed, in which state, at which level, under which name.

#include "tests/app/Etat/BancEtat.hpp"

#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/ErreurPiece.hpp"

#include <functional>

using namespace std::chrono_literals;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::EtatEnceinte;
using AuralinAirPlay::ExigenceAcces;
using Auralin::EtatPiece;
using Auralin::GenrePiece;
using Auralin::Piece;

namespace AuralinTests {
namespace {

// The tests fill the published fields by hand and read the list computed from them.
class EtatPieces : public BancEtat {
protected:
    // The state is created but not launched, so the fields hold just what each test puts in them.
    void SetUp() override {
        BancEtat::SetUp();
        cree();
    }

    // Retains a room last seen ageJours days ago. An empty age leaves the record without a date,
    // and a negative one puts the date in the future.
    void retiens(const std::string& id, const std::string& nom, bool allumee, std::optional<double> ageJours,
                 std::optional<double> volume = std::nullopt) {
        // Retained rooms are of kind paire while the speakers seen are expected as homePod, so the
        // kind in a result tells which source it came from.
        Auralin::PieceRetenue piece{nom, volume, allumee, GenrePiece::paire};
        if (ageJours)
            piece.vueLe = Auralin::DateCalendrier{Auralin::DateCalendrier::maintenant().secondesDepuisReference -
                                                  *ageJours * 86'400};
        preferences->enregistre(piece, Id(id), false);
    }

    // Builds an expected room; vue says whether its speaker is currently seen on the network.
    static Piece piece(const std::string& id, std::optional<std::string> nom, GenrePiece genre, EtatPiece etat,
                       double volume, bool vue) {
        Piece p{Id(id), std::move(nom), genre, std::move(etat), volume};
        p.vue = vue;
        return p;
    }
};

// Merges four sources: speakers seen, published states, errors held and retained rooms. Each
// identifier names the rule it stands for.
TEST_F(EtatPieces, LesReglesDeLaListe) {
    const auto occupee = ErreurAirPlay::occupee();
    // Needing a password wins over the published state: vu-code is reported on at 0.9 yet must be
    // listed as not supported, at the default 0.25.
    etat->enceintes.regle({enceinte("vu-allume", "Salon"), enceinte("vu-code", "Bureau", ExigenceAcces::motDePasse())});
    etat->etats.regle({
        {Id("vu-allume"), EtatEnceinte::allumee(0.4)},
        {Id("vu-code"), EtatEnceinte::allumee(0.9)},
        {Id("annulee"), EtatEnceinte::erreur(ErreurAirPlay::annulee())},
        {Id("introuvable"), EtatEnceinte::erreur(ErreurAirPlay::introuvable())},
    });
    etat->erreursRetenues.regle({{Id("echec-seul"), occupee}});
    // The retained name, level and off state all differ from what is seen, to show that the
    // speaker wins on each.
    retiens("vu-allume", "Ancien nom", false, 1, 0.7);
    retiens("allumee-ancienne", "Cave", true, 60);
    // A room that is off is dropped once its last sighting is 30 days old, so it is absent from
    // the expected list, while 29.9 days keeps the next one. A room retained as on stays even
    // after 60 days, and so does one without a date.
    retiens("eteinte-30j", "Grenier", false, 30);
    retiens("eteinte-29j", "Garage", false, 29.9);
    retiens("sans-date", "Atelier", false, std::nullopt, 0.6);
    retiens("future", "Véranda", false, -2);

    const auto rien = GenrePiece::autre;
    const auto paire = GenrePiece::paire;
    // By name as a file manager orders them; a room without a name first.
    const std::vector<Piece> attendues{
        piece("annulee", std::nullopt, rien, EtatPiece::eteinte(), 0.25, false),
        piece("echec-seul", std::nullopt, rien, EtatPiece::erreur(*Auralin::ErreurPiece::depuis(occupee)), 0.25,
              false),
        piece("introuvable", std::nullopt, rien,
              EtatPiece::erreur(*Auralin::ErreurPiece::depuis(ErreurAirPlay::introuvable())), 0.25, false),
        piece("sans-date", "Atelier", paire, EtatPiece::eteinte(), 0.6, false),
        piece("vu-code", "Bureau", GenrePiece::homePod, EtatPiece::nonPriseEnCharge(ExigenceAcces::motDePasse()),
              0.25, true),
        piece("allumee-ancienne", "Cave", paire, EtatPiece::eteinte(), 0.25, false),
        piece("eteinte-29j", "Garage", paire, EtatPiece::eteinte(), 0.25, false),
        // Seen and on: its own level, not the retained one.
        piece("vu-allume", "Salon", GenrePiece::homePod, EtatPiece::allumee(), 0.4, true),
        piece("future", "Véranda", paire, EtatPiece::eteinte(), 0.25, false),
    };
    EXPECT_EQ(etat->pieces(), attendues);
    // Only vu-allume counts: vu-code is published as on but not supported, and the Cave was on in
    // its record only.
    EXPECT_EQ(etat->piecesAllumees(), 1);

    // The level asked for wins, whether the room is on or not.
    etat->volumesDemandes.regle({{Id("vu-allume"), 0.5}, {Id("sans-date"), 0.2}});
    // Positions in the expected list above: 3 is sans-date, whose 0.2 replaces the retained 0.6,
    // and 7 is vu-allume, whose 0.5 replaces the speaker's own 0.4.
    const auto pieces = etat->pieces();
    EXPECT_EQ(pieces[3].volume, 0.2);
    EXPECT_EQ(pieces[7].volume, 0.5);
}

// Names and kinds come from the speaker when it is seen, then from the record. An unknown room
// still gets a text for the name, but no kind.
TEST_F(EtatPieces, LesNomsEtGenresDesPieces) {
    etat->enceintes.regle({enceinte("s", "Salon")});
    retiens("s", "Ancien", false, 1);
    retiens("r", "Retenue", false, 1);
    EXPECT_EQ(etat->nomDe(Id("s")), "Salon");
    EXPECT_EQ(etat->genreDe(Id("s")), GenrePiece::homePod);
    EXPECT_EQ(etat->nomDe(Id("r")), "Retenue");
    EXPECT_EQ(etat->genreDe(Id("r")), GenrePiece::paire);
    EXPECT_EQ(etat->nomDe(Id("x")), "pièce sans nom");
    EXPECT_EQ(etat->genreDe(Id("x")), std::nullopt);
}

// While invented rooms are set they replace the list and the summary entirely, so the real Salon
// appears in neither.
TEST_F(EtatPieces, UnApercuMontreSesPiecesTriees) {
    etat->enceintes.regle({enceinte("s", "Salon")});
    etat->etats.regle({{Id("s"), EtatEnceinte::allumee(0.4)}});
    const auto b = Piece::factice("Bureau", GenrePiece::homePod, EtatPiece::allumee(), 0.3);
    const auto a = Piece::factice("Atelier", GenrePiece::autre, EtatPiece::connexion());
    // Given in the wrong order on purpose, to show that they are sorted like real rooms.
    etat->piecesFactices.regle(std::vector<Piece>{b, a});
    EXPECT_EQ(etat->pieces(), (std::vector<Piece>{a, b}));
    EXPECT_EQ(etat->resume().allumees, (std::vector<std::optional<std::string>>{"Bureau"}));
    EXPECT_EQ(etat->compteursCapture(), std::nullopt);
    // The published states still say which speakers are active.
    EXPECT_EQ(etat->piecesActives(), std::vector<Id>{Id("s")});
}

// The panel redraws the list when a field it reads changes: every field the list is made of must be observed.
TEST_F(EtatPieces, LireLaListeSuitChaqueChampLu) {
    // Each change is paired with the name shown on failure. They are applied one after the other
    // to the same state, so each must alter a source the earlier ones left as it was.
    const std::vector<std::pair<const char*, std::function<void()>>> changements{
        {"erreursRetenues", [&] { etat->erreursRetenues.regle({{Id("x"), ErreurAirPlay::occupee()}}); }},
        {"volumesDemandes", [&] { etat->volumesDemandes.regle({{Id("x"), 0.3}}); }},
        {"erreursVolume", [&] { etat->erreursVolume.regle({{Id("x"), ErreurAirPlay::volumeNonApplique()}}); }},
        {"pièces retenues", [&] { retiens("r", "Retenue", false, 1); }},
        {"enceintes", [&] { etat->enceintes.regle({enceinte("s", "Salon")}); }},
        {"etats", [&] { etat->etats.regle({{Id("s"), EtatEnceinte::connexion()}}); }},
    };
    for (const auto& [champ, changement] : changements) {
        SCOPED_TRACE(champ);
        bool prevenu = false;
        // Reads the list once to note the fields it depends on, then waits for a change in one of
        // them. The tracking is started again for each change, so a notice from an earlier one
        // cannot count for the next.
        const auto suivi = Auralin::suivre([&] { (void)etat->pieces(); }, [&] { prevenu = true; });
        changement();
        EXPECT_TRUE(prevenu);
    }
}

} // namespace
} // namespace AuralinTests
