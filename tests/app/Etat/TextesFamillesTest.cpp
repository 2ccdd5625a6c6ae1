// The text families written over the sender's vocabulary, plain values and the login item's state.

#include "app/Etat/TextesCapture.hpp"
#include "app/Etat/TextesEnEcoute.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "app/Etat/TextesOuverture.hpp"
#include "app/Etat/TextesPieces.hpp"
#include "app/Etat/TextesSalles.hpp"
#include "app/Etat/TextesSources.hpp"
#include "app/Etat/TextesStatistiques.hpp"
#include "tests/app/Etat/ElementDemarrageFactice.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Auralin {
namespace {

using AuralinAirPlay::ExigenceAcces;
using AuralinAirPlay::RaisonNonPriseEnCharge;
using AuralinPlateforme::StatutDemarrage;
using AuralinTests::VariableEnvironnement;

// Each family's text in both languages: a key mistyped in the code would come back in English.
TEST(TextesFamillesTest, chaqueFamilleTrouveSaCleDansLesDeuxLangues) {
    // Each row holds a callable, not a finished string, because the language is looked up when the
    // text is built: a string made here would take the environment's language and ignore the one
    // forced in the loop. The rows that dereference an optional rely on a refused permission
    // having a text. The escapes are part of what is expected: U+2011 keeps "avahi-daemon" on one
    // line, and U+00A0 stands before the French colon and question mark.
    const struct {
        std::function<std::string()> texte;
        const char* anglais;
        const char* francais;
    } cas[] = {
        {Texte::pieceSansNom, "Saved room", "Pièce enregistrée"},
        {Texte::aucunePieceVue, "No rooms found (is avahi\u2011daemon running?)",
         "Aucune pièce trouvée (avahi\u2011daemon est-il lancé\u00A0?)"},
        {Texte::quitter, "Quit Auralin", "Quitter Auralin"},
        {[] { return Texte::raison(RaisonNonPriseEnCharge::accesRestreintMaison); },
         "Access is limited to certain people by the speaker’s settings.",
         "L’accès est réservé à certaines personnes par les réglages de l’enceinte."},
        {[] { return Texte::raison(RaisonNonPriseEnCharge::appairageFairPlayOuMFi); },
         "Requires FairPlay or MFi pairing.", "Demande l’appairage FairPlay ou MFi."},
        {[] { return Texte::acces(ExigenceAcces::aucune()); }, "Not supported.", "Non prise en charge."},
        {[] { return Texte::acces(ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul)); },
         "Only supports AirPlay 1.", "Ne prend en charge qu’AirPlay 1."},
        {[] { return Texte::acces(ExigenceAcces::motDePasse()); }, "Protected by a password.",
         "Protégée par un mot de passe."},
        {[] { return Texte::nombreDePieces(12345); }, "12345 rooms", "12345 pièces"},
        {[] { return Texte::ligneOuverture(EtatOuverture::active()); }, "open at login: yes",
         "ouverture à la connexion\u00A0: oui"},
        {[] { return Texte::ouverture(EtatOuverture::erreur(ErreurOuverture::inscription(13))); },
         "registration refused by the system (code 13)", "inscription refusée par le système (code 13)"},
        {[] { return Texte::ouverture(EtatOuverture::erreur(ErreurOuverture::retrait(-1))); },
         "removal refused by the system (code -1)", "retrait refusé par le système (code -1)"},
        {[] { return Texte::ouverture(EtatOuverture::erreur(ErreurOuverture::etatInconnu(7))); },
         "unknown system state (7)", "état du système inconnu (7)"},
        {[] { return Texte::etat(EtatPiece::erreur(ErreurPiece::sessionPerdue(
                             AuralinAirPlay::ErreurAirPlay::CausePerte::fermeeParEnceinte))); },
         "error: Taken over by another device.", "erreur\u00A0: Reprise par un autre appareil."},
        {[] { return Texte::erreurDeVolume(ErreurPiece(ErreurPiece::Cas::lectureImpossible)); },
         "The speaker refused the volume.", "L’enceinte a refusé le volume."},
        {[] { return Texte::erreurDeVolume(ErreurPiece(ErreurPiece::Cas::occupee)); },
         "The speaker is in use by another device.", "L’enceinte est utilisée par un autre appareil."},
        {[] { return Texte::source(ModeSource::forcee(SourceCapture::processus(4242))); },
         "Source: process 4242", "Source\u00A0: processus 4242"},
        {[] { return Texte::source(ModeSource::automatique()); }, "Source: automatic", "Source\u00A0: automatique"},
        {[] { return Texte::capture(EtatCapture::active(2, 44100.9)); }, "Capture: active (2 processes, 44100 Hz)",
         "Capture\u00A0: active (2 processus, 44100 Hz)"},
        {[] { return Texte::etat(EtatCapture::echec(EchecCapture::envoi(ErreurPiece(ErreurPiece::Cas::interne)))); },
         "failed, audio format refused", "en échec, format audio refusé"},
        {[] { return *Texte::capture(AutorisationCapture::refusee); },
         "Audio capture is refused: the sound server won’t make it (is PulseAudio or PipeWire running?).",
         "La capture audio est refusée\u00A0: le serveur de son ne la crée pas (PulseAudio ou PipeWire est-il "
         "lancé\u00A0?)."},
        {[] { return *Texte::pilotage(AutorisationPilotage::refusee(AppSuivie::spotify)); },
         "Control of Spotify is refused by the session bus", "Le pilotage de Spotify est refusé par le bus de session"},
        {[] { return Texte::probleme("x"); }, "Auralin: x", "Auralin\u00A0: x"},
        {[] { return Texte::envoiImpossible("y"); }, "can’t send audio: y",
         "envoi audio impossible\u00A0: y"},
    };
    for (const auto& c : cas) {
        // The language is forced only while the callable runs, so the two calls on a row don't
        // affect each other or the next row. The numbers in the rows must come out as plain digits
        // in both languages: 12345 has no separator, and a rate of 44100.9 is cut to 44100, not
        // rounded up.
        EXPECT_EQ(Texte::enLangue(Langue::anglais, c.texte), c.anglais);
        EXPECT_EQ(Texte::enLangue(Langue::francais, c.texte), c.francais);
    }
}

// Permissions with nothing to tell give no text at all.
TEST(TextesFamillesTest, lesAutorisationsSansRienADireNeDonnentRien) {
    // No language is forced here, since the absence of a text doesn't depend on it. A permission
    // still pending counts as nothing to tell, just like a granted one.
    EXPECT_EQ(Texte::reseauLocal(AutorisationReseauLocal::accordee), std::nullopt);
    EXPECT_EQ(Texte::reseauLocal(AutorisationReseauLocal::enAttente), std::nullopt);
    // Only the presence of a text is checked here; its wording depends on the language and on the
    // receivers found, and the next test compares it in full.
    EXPECT_NE(Texte::reseauLocal(AutorisationReseauLocal::probablementRefusee), std::nullopt);
    // A permission not yet asked for, or unknown, stays silent like a granted one. The refused
    // case is the one that has a text, compared word for word in the table of the first test.
    for (const auto a : {AutorisationCapture::aDemander, AutorisationCapture::inconnue, AutorisationCapture::accordee})
        EXPECT_EQ(Texte::capture(a), std::nullopt);
    EXPECT_EQ(Texte::pilotage(AutorisationPilotage::sansObjet()), std::nullopt);
}

// Receivers that announce AirPlay 1 only replace the network advice: named, with where the way out is told.
TEST(TextesFamillesTest, desRecepteursAirPlay1SeulFontLeConseilQuandAucuneEnceinteNEstListee) {
    const auto refusee = AutorisationReseauLocal::probablementRefusee;
    // One row for a single name and one for two, because the sentence agrees with the count:
    // "announces" and "it" become "announce" and "them", and the French verb and pronoun change
    // too. Several names are joined by a plain comma in the order given, without "and".
    const struct {
        std::vector<std::string> noms;
        const char* anglais;
        const char* francais;
    } cas[] = {
        {{"Cuisine"},
         "No speakers found: Cuisine announces AirPlay 1 only, which Auralin doesn’t list. docs/linux.md in "
         "Auralin’s sources shows how to announce it as AirPlay too.",
         "Aucune enceinte trouvée\u00A0: Cuisine ne s’annonce qu’en AirPlay 1, qu’Auralin ne liste pas. "
         "docs/linux.md, dans les sources d’Auralin, montre comment l’annoncer aussi en AirPlay."},
        {{"Cuisine", "Salon"},
         "No speakers found: Cuisine, Salon announce AirPlay 1 only, which Auralin doesn’t list. docs/linux.md in "
         "Auralin’s sources shows how to announce them as AirPlay too.",
         "Aucune enceinte trouvée\u00A0: Cuisine, Salon ne s’annoncent qu’en AirPlay 1, qu’Auralin ne liste pas. "
         "docs/linux.md, dans les sources d’Auralin, montre comment les annoncer aussi en AirPlay."},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Texte::enLangue(Langue::anglais, [&] { return Texte::reseauLocal(refusee, c.noms); }), c.anglais);
        EXPECT_EQ(Texte::enLangue(Langue::francais, [&] { return Texte::reseauLocal(refusee, c.noms); }), c.francais);
        // The permission is looked at before the names: once access is granted, receivers that
        // announce AirPlay 1 only bring no advice, however many there are.
        EXPECT_EQ(Texte::reseauLocal(AutorisationReseauLocal::accordee, c.noms), std::nullopt);
    }
    // An empty list gives no AirPlay 1 sentence, and the network advice then falls back to its
    // general form about the daemon and the firewall, as the next check shows.
    EXPECT_EQ(Texte::airPlay1Seul({}), std::nullopt);
    EXPECT_EQ(Texte::enLangue(Langue::anglais, [] { return Texte::reseauLocal(AutorisationReseauLocal::probablementRefusee, {}); }),
              "No speakers found: check that avahi\u2011daemon is running and that the firewall lets mDNS through (UDP "
              "port 5353).");
}

// The fallback menu's line: its pieces in their order, with separators that are never translated.
TEST(TextesFamillesTest, laLigneDUneSalleAssembleSesMorceauxDansLOrdre) {
    const auto paire = Piece::factice("Salon", GenrePiece::paire, EtatPiece::allumee(), 0.4);
    // The kind follows the name in brackets, the state comes after the dash, and the level of 0.4
    // is written as a whole percentage after the dot.
    EXPECT_EQ(Texte::enLangue(Langue::anglais, [&] { return Texte::ligne(paire); }), "Salon (pair) — on · 40%");

    // This room fills the optional pieces of the line: not seen, to resume, and a volume error,
    // which goes in brackets after the level. The level of 0.125 is 12.5 percent and shows as 13.
    auto perdue = Piece::factice("Cuisine", GenrePiece::autre, EtatPiece::eteinte(), 0.125,
                                 ErreurPiece(ErreurPiece::Cas::volumeNonApplique), false, true);
    // With its name removed, the room must take the same "Saved room" wording as the first row of
    // the family table, not leave a gap at the start of the line.
    perdue.nom.reset();
    EXPECT_EQ(Texte::enLangue(Langue::anglais, [&] { return Texte::ligne(perdue); }),
              "Saved room (speaker) — off, not seen, to resume · 13% (volume refused: The speaker didn’t apply "
              "the volume.)");
}

// The now-playing line shows a masked title by its length only, and artwork only when its bytes are there.
TEST(TextesFamillesTest, laLigneEnEcouteMasqueLeMorceau) {
    // Builds the state through the same conversion for each case, so that only the track, the
    // playback state and the two flags vary. The flags are, in order, playing on another device
    // and masking.
    const auto ligne = [](std::optional<MorceauEnEcoute> morceau, LectureEnEcoute lecture, bool ailleurs,
                          bool masque) {
        const auto etat = EtatEnEcoute::depuis(
            SourceEnEcoute{AppEnEcoute::musique, lecture, std::move(morceau), PilotageEnEcoute::autorise});
        return Texte::enLangue(Langue::anglais, [&] { return Texte::enEcoute(etat, ailleurs, masque); });
    };
    // "Titre" has five letters, hence the 5. The quotes stay around the mask, the album is not
    // shown, and without an artist there is no dash after the title.
    EXPECT_EQ(ligne(MorceauEnEcoute{"Titre", std::nullopt, "Album", std::nullopt}, LectureEnEcoute::joue, false,
                    true),
              "Music · playing · “‹5 car.›”");
    // Two bytes and no address are enough to count as artwork: the line reports that bytes are
    // present and doesn't need a decodable picture.
    const PochetteEnEcoute pochette(PochetteEnEcoute::Octets{1, 2}, std::nullopt);
    // The other-device flag is set here too, but a paused track still reads "paused": that flag
    // changes the wording only while the state is playing.
    EXPECT_EQ(ligne(MorceauEnEcoute{"Été", "Zaz", std::nullopt, pochette}, LectureEnEcoute::enPause, true, false),
              "Music · paused · “Été” — Zaz (artwork)");
    // The artist is masked as well, "Zaz" giving 3. With no title the quotes disappear and the
    // dash follows the state directly. The artwork has an address but no bytes, so the line
    // doesn't mention it.
    EXPECT_EQ(ligne(MorceauEnEcoute{std::nullopt, "Zaz", std::nullopt,
                                    PochetteEnEcoute(std::nullopt, "https://exemple.org/p.jpg")},
                    LectureEnEcoute::joue, true, true),
              "Music · playing on another device — ‹3 car.›");
    // A source that plays without any track still gets its line, which stops after the state with
    // no trailing separator.
    EXPECT_EQ(ligne(std::nullopt, LectureEnEcoute::joue, false, false), "Music · playing");
    EXPECT_EQ(Texte::enLangue(Langue::anglais, [] { return Texte::enEcoute(EtatEnEcoute::rienNeJoue(), false, false); }),
              "Nothing playing");
    EXPECT_EQ(Texte::enLangue(Langue::anglais,
                              [] { return Texte::erreur(ErreurEnEcoute::appleEvent(AppEnEcoute::spotify, -1708)); }),
              "Spotify refused the command (code -1708).");
}

// The level is multiplied by 100 and then rounded, a half going away from zero on both sides:
// 0.125 gives 12.5 and then 13, -0.125 gives -13, 0.005 gives 0.5 and then 1, while 0.004 gives
// 0.4 and then 0. Values outside 0 to 1 are not clamped to that range. NaN reads as 0, and the
// infinities stop at the limits of a signed 64-bit integer, since converting them directly would
// be undefined.
TEST(TextesFamillesTest, pourcentageArrondiALUniteLaMoitieLoinDeZero) {
    const struct {
        double niveau;
        const char* attendu;
    } cas[] = {{0.125, "13%"},
               {0.5, "50%"},
               {1, "100%"},
               {0.004, "0%"},
               {0.005, "1%"},
               {-0.125, "-13%"},
               {NAN, "0%"},
               {INFINITY, "9223372036854775807%"},
               {-INFINITY, "-9223372036854775808%"}};
    for (const auto& c : cas)
        EXPECT_EQ(Texte::enLangue(Langue::anglais, [&] { return Texte::pourcentage(c.niveau); }), c.attendu)
            << c.niveau;
    // French puts a no-break space before the sign, where English puts nothing.
    EXPECT_EQ(Texte::enLangue(Langue::francais, [] { return Texte::pourcentage(0.4); }), "40\u00A0%");
}

// The summary changes form with the number of rooms: none names the computer, one gives its name,
// two are joined by the language's "and", and from three on only the count is shown.
TEST(TextesFamillesTest, resumeDesPiecesAllumees) {
    using Noms = std::vector<std::optional<std::string>>;
    const auto resume = [](Langue langue, const Noms& noms) {
        return Texte::enLangue(langue, [&] { return Texte::resume(noms); });
    };
    EXPECT_EQ(resume(Langue::anglais, {}), "On this computer");
    EXPECT_EQ(resume(Langue::francais, {}), "Sur cet ordinateur");
    EXPECT_EQ(resume(Langue::francais, {"Salon"}), "Salon");
    // A room without a name still counts and takes the saved-room wording in the current language,
    // at its own place in the list, first or last.
    EXPECT_EQ(resume(Langue::anglais, {"Salon", std::nullopt}), "Salon and Saved room");
    EXPECT_EQ(resume(Langue::francais, {std::nullopt, "Salon"}), "Pièce enregistrée et Salon");
    // Two named rooms and one unnamed make three, so no name is shown at all.
    EXPECT_EQ(resume(Langue::anglais, {"A", "B", std::nullopt}), "3 rooms");
    EXPECT_EQ(Texte::enLangue(Langue::francais, [] { return Texte::pieces(Noms{}); }),
              "Pièces · Sur cet ordinateur");
}

TEST(TextesFamillesTest, masqueCompteLesCaracteresPerceptibles) {
    // A missing text stays missing even when masking is on, so a caller can still tell "no title"
    // from a hidden one.
    EXPECT_EQ(Texte::masque(std::nullopt, true), std::nullopt);
    EXPECT_EQ(Texte::masque("Café", false), "Café");
    // "e" + combining accent and a flag each count as one character.
    EXPECT_EQ(Texte::masque("Cafe\u0301 \U0001F1EB\U0001F1F7 sept", true), "‹11 car.›");
}

TEST(TextesFamillesTest, etatOuvertureDepuisLeStatutEtSesLibelles) {
    // A status that was not found becomes the same inactive state as one not registered; only the
    // log label keeps them apart. The value 7 has no named status, and its number must survive in
    // both the error and the label.
    const struct {
        StatutDemarrage statut;
        EtatOuverture etat;
        const char* code;
        const char* libelle;
    } cas[] = {
        {StatutDemarrage::nonInscrit, EtatOuverture::inactive(), "inactive", "non inscrite"},
        {StatutDemarrage::inscrit, EtatOuverture::active(), "active", "inscrite"},
        {StatutDemarrage::aAutoriser, EtatOuverture::aApprouver(), "aApprouver", "inscrite, à autoriser"},
        {StatutDemarrage::introuvable, EtatOuverture::inactive(), "inactive",
         "non inscrite (jamais inscrite)"},
        {static_cast<StatutDemarrage>(7), EtatOuverture::erreur(ErreurOuverture::etatInconnu(7)), "erreur",
         "inconnu (7)"},
    };
    Tests::ElementDemarrageFactice element;
    for (const auto& c : cas) {
        element.statutSysteme = c.statut;
        // The status goes through the fake login item, as the state would read it. The code and
        // the log label are compared without forcing a language, so neither may follow the user's.
        const auto etat = EtatOuverture::depuisStatut(element.statut());
        EXPECT_EQ(etat, c.etat);
        EXPECT_EQ(etat.code(), c.code);
        EXPECT_EQ(libelleJournal(c.statut), c.libelle);
    }
    // Two errors with the same number still differ when one comes from registering and the other
    // from removing: the kind of failure takes part in the comparison.
    EXPECT_NE(EtatOuverture::erreur(ErreurOuverture::inscription(1)),
              EtatOuverture::erreur(ErreurOuverture::retrait(1)));
}

// The statistics line is the one text that groups digits and writes percents the locale's way; everywhere
// else an integer is plain digits.
TEST(TextesStatistiquesTest, groupeLesChiffresSelonLaLocaleEtSeulementLa) {
    // The share is a fraction: 0.0025 becomes 0.25 percent with two decimals, while an exact zero
    // is written without decimals. French groups digits with the narrow space U+202F and puts
    // U+00A0 before the percent sign. The last column is the contrast: the same number as a room
    // count stays ungrouped.
    const struct {
        const char* locale;
        const char* ligne;
        const char* sansRenvoi;
        const char* pieces;
    } cas[] = {
        {"en_US.UTF-8", "Packets: 1,234,567 · Resent: 0.25%", "Packets: 1,234,567 · Resent: 0%",
         "1234567 rooms"},
        {"fr_FR.UTF-8", "Paquets\u00A0: 1\u202F234\u202F567 · Renvoyés\u00A0: 0,25\u00A0%",
         "Paquets\u00A0: 1\u202F234\u202F567 · Renvoyés\u00A0: 0\u00A0%", "1234567 pièces"},
    };
    for (const auto& c : cas) {
        // LANGUAGE is looked at before LC_ALL when the language is chosen, so it has to be unset
        // or the machine's own setting could decide the row. LC_ALL then drives both the wording
        // and the number format. Both variables are held for one turn of the loop.
        const VariableEnvironnement a("LANGUAGE", std::nullopt), b("LC_ALL", c.locale);
        EXPECT_EQ(Texte::statistiques(1234567, 0.0025), c.ligne);
        EXPECT_EQ(Texte::statistiques(1234567, 0), c.sansRenvoi);
        EXPECT_EQ(Texte::nombreDePieces(1234567), c.pieces);
    }
    // With no packet sent the share means nothing, so the 0.5 given here is ignored and a sentence
    // replaces the figures.
    EXPECT_EQ(Texte::enLangue(Langue::anglais, [] { return Texte::statistiques(0, 0.5); }),
              "No packets sent yet");
    // A forced French interface writes its numbers the French way whatever the user's locale.
    const VariableEnvironnement b("LC_ALL", "en_US.UTF-8");
    // Half is written with both decimals, 50,00, and 1000 is already grouped: four digits are
    // enough for a separator.
    EXPECT_EQ(Texte::enLangue(Langue::francais, [] { return Texte::statistiques(1000, 0.5); }),
              "Paquets\u00A0: 1\u202F000 · Renvoyés\u00A0: 50,00\u00A0%");
}

} // namespace
} // namespace Auralin
