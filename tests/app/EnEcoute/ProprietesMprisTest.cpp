// A player's track texts bounded where they enter: cut before a character, and said in the log once per
// player and field.

#include "app/EnEcoute/ProprietesMpris.hpp"
#include "app/EnEcoute/TextesCoupes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Auralin;
using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

namespace {

// Checks that long track texts are cut to a size in bytes when ProprietesMpris reads them, and
// that TextesCoupes turns those cuts into log lines. The helpers wrap a metadata dictionary as the
// Metadata property a player would send. The first test compares the texts read with those sent,
// while the second passes several readings to one TextesCoupes. That object remembers between
// calls what it has already said, so the sequence of note() calls matters there.
ValeurDBus enTexte(std::string valeur) {
    return {"s", std::move(valeur)};
}

DictionnaireDBus avecMetadonnees(DictionnaireDBus metadonnees) {
    return {{"Metadata", {"a{sv}", std::make_shared<const DictionnaireDBus>(std::move(metadonnees))}}};
}

// The count is in repetitions of the pattern, not in bytes: "€" takes three bytes in UTF-8, so
// 2000 of them make 6000.
std::string repete(const std::string& motif, std::size_t fois) {
    std::string texte;
    for (std::size_t i = 0; i < fois; ++i)
        texte += motif;
    return texte;
}

TEST(ProprietesMpris, lesTextesDuMorceauSontBornesAvantUnCaractere) {
    constexpr auto borne = ProprietesMpris::tailleTexteMax;
    struct Cas {
        std::string envoye;
        std::string lu;
    };
    // The bound counts bytes and leaves out the added "…": a text of exactly that size stays
    // whole, and one byte more brings the cut. With 4096, 1365 "€" fit in 4095 bytes. For the
    // combining marks, one byte for "e" and 2047 marks of two bytes also make 4095, and one more
    // mark would reach 4097.
    const std::vector<Cas> cas{
        {std::string(borne, 'x'), std::string(borne, 'x')},
        {std::string(borne + 1, 'x'), std::string(borne, 'x') + "…"},
        // Three bytes a character: the cut falls inside one and moves before it.
        {repete("€", 2000), repete("€", borne / 3) + "…"},
        // A single character made of any number of combining marks is bounded too.
        {"e" + repete("\u0301", 3000), "e" + repete("\u0301", (borne - 1) / 2) + "…"},
    };
    for (const auto& [envoye, lu] : cas) {
        // The same text goes into four fields, the track identifier among them as an object path,
        // to show that each is bounded alike.
        const auto proprietes = avecMetadonnees({{"xesam:title", enTexte(envoye)},
                                                 {"xesam:album", enTexte(envoye)},
                                                 {"mpris:trackid", {"o", envoye}},
                                                 {"mpris:artUrl", enTexte(envoye)}});
        const ProprietesMpris lues(proprietes);
        EXPECT_EQ(lues.titre(), lu);
        EXPECT_EQ(lues.album(), lu);
        EXPECT_EQ(lues.identifiant(), lu);
        EXPECT_EQ(lues.adressePochette(), lu);
    }
    // The artists are bounded once joined.
    const auto artistes = avecMetadonnees(
        {{"xesam:artist", {"as", std::vector<std::string>{std::string(3000, 'a'), std::string(3000, 'b')}}}});
    // Each name alone is under the bound, so cutting before joining would change nothing. Joined,
    // 3000 "a" and the two-byte separator leave 4096 - 3002 = 1094 "b".
    EXPECT_EQ(ProprietesMpris(artistes).artiste(),
              std::string(3000, 'a') + ", " + std::string(borne - 3002, 'b') + "…");
    // The size recorded is the one before the cut: 3000 + 2 + 3000 = 6002.
    EXPECT_EQ(ProprietesMpris(artistes).textesCoupes(),
              (std::vector<ProprietesMpris::TexteCoupe>{{"xesam:artist", 6002}}));
}

TEST(ProprietesMpris, uneCoupeSeDitUneFoisParLecteurEtParChamp) {
    std::vector<std::string> lignes;
    TextesCoupes coupes([&lignes](const std::string& ligne) { lignes.push_back(ligne); });
    // The artist fits, so no line about it is expected below.
    const auto geant = avecMetadonnees({{"xesam:title", enTexte(std::string(921'600, 'x'))},
                                        {"xesam:album", enTexte(std::string(5000, 'y'))},
                                        {"xesam:artist", enTexte("Artiste")}});
    const auto court = avecMetadonnees({{"xesam:title", enTexte("Titre")}});
    // The short title between two giant ones must not make the log forget: three rounds still give
    // one line for each cut field.
    for (int fois = 0; fois < 3; ++fois) {
        coupes.note("org.mpris.MediaPlayer2.spotify", ProprietesMpris(geant));
        coupes.note("org.mpris.MediaPlayer2.spotify", ProprietesMpris(court));
    }
    // Another player's name has its own memory, so both fields are said again for it.
    coupes.note("org.mpris.MediaPlayer2.rhythmbox", ProprietesMpris(geant));
    // Within one reading the title is reported before the album, and the sizes are those sent.
    EXPECT_EQ(lignes,
              (std::vector<std::string>{
                  "en écoute : « org.mpris.MediaPlayer2.spotify » envoie un xesam:title de 921600 octets, "
                  "coupé à 4096 (dit une fois par lecteur et par champ)",
                  "en écoute : « org.mpris.MediaPlayer2.spotify » envoie un xesam:album de 5000 octets, "
                  "coupé à 4096 (dit une fois par lecteur et par champ)",
                  "en écoute : « org.mpris.MediaPlayer2.rhythmbox » envoie un xesam:title de 921600 octets, "
                  "coupé à 4096 (dit une fois par lecteur et par champ)",
                  "en écoute : « org.mpris.MediaPlayer2.rhythmbox » envoie un xesam:album de 5000 octets, "
                  "coupé à 4096 (dit une fois par lecteur et par champ)",
              }));
}

} // namespace
