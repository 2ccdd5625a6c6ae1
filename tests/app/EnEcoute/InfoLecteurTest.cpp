// A player notification read from its dictionary, and the dictionary made from MPRIS properties.

#include "app/EnEcoute/InfoLecteur.hpp"
#include "app/EnEcoute/ProprietesMpris.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Auralin;
using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

namespace {
// Turns player dictionaries into InfoLecteur objects and compares what they read: playback state,
// texts, identifier, and a format string giving the kind of value found under each key. The
// dictionaries are made by hand from D-Bus values, each a type signature with its content. The
// last test starts one stage earlier: it reads MPRIS properties through ProprietesMpris, then
// hands the dictionary from commeNotification() to the same InfoLecteur constructor, so the two
// stages are checked in a chain.
ValeurDBus texte(std::string t) { return {"s", std::move(t)}; }
ValeurDBus entier(std::int64_t n) { return {"x", n}; }
ValeurDBus reel(double d) { return {"d", d}; }
} // namespace

TEST(InfoLecteur, etatsTextesEtFormat) {
    // A null dictionary is accepted and reads as a notification that says nothing: no state, no
    // texts, and an empty format.
    const InfoLecteur sansDictionnaire(AppEnEcoute::spotify, nullptr);
    EXPECT_FALSE(sansDictionnaire.aParle);
    EXPECT_EQ(sansDictionnaire.lecture, std::nullopt);
    EXPECT_EQ(sansDictionnaire.titre, std::nullopt);
    EXPECT_EQ(sansDictionnaire.identifiant, std::nullopt);
    EXPECT_EQ(sansDictionnaire.format, "");

    struct Cas {
        ValeurDBus etat;
        bool aParle;
        std::optional<LectureEnEcoute> lecture;
    };
    // aParle tells a recognised state from an unknown one, while lecture holds only playing or
    // paused. "Stopped" therefore speaks without giving a lecture, whereas "playing" in lower
    // case, or a number, does not speak at all.
    const std::vector<Cas> etats{{texte("Playing"), true, LectureEnEcoute::joue},
                                 {texte("Paused"), true, LectureEnEcoute::enPause},
                                 {texte("Stopped"), true, std::nullopt},
                                 {texte("playing"), false, std::nullopt},
                                 {entier(1), false, std::nullopt}};
    for (const auto& [etat, aParle, lecture] : etats) {
        const DictionnaireDBus infos{{"Player State", etat}};
        const InfoLecteur info(AppEnEcoute::musique, &infos);
        EXPECT_EQ(info.aParle, aParle);
        EXPECT_EQ(info.lecture, lecture);
    }

    // One value of each kind. An empty Name and a numeric Album both read as absent, yet the
    // format still reports the key with the kind it came with.
    const DictionnaireDBus infos{{"Player State", texte("Playing")},
                                 {"Name", texte("")},
                                 {"Artist", texte("Artiste")},
                                 {"Album", entier(3)},
                                 {"PersistentID", entier(5)},
                                 {"Pochette", {"ay", std::vector<std::uint8_t>{1}}},
                                 {"Liste", {"as", std::vector<std::string>{"a"}}},
                                 {"Chemin", {"o", std::string("/a")}}};
    const InfoLecteur info(AppEnEcoute::spotify, &infos);
    EXPECT_EQ(info.titre, std::nullopt);
    EXPECT_EQ(info.artiste, "Artiste");
    EXPECT_EQ(info.album, std::nullopt);
    // Keys come out sorted, not in the order given: Player State is written first above and
    // appears seventh here. An object path counts as text, and a list of strings as "autre".
    EXPECT_EQ(info.format, "Album:nombre, Artist:texte, Chemin:texte, Liste:autre, Name:texte-vide, "
                           "PersistentID:nombre, Player State:texte, Pochette:donnees");

    const DictionnaireDBus exemple{{"Player State", texte("Playing")}, {"Name", texte("T")}, {"PersistentID", entier(5)}};
    EXPECT_EQ(InfoLecteur(AppEnEcoute::musique, &exemple).format, "Name:texte, PersistentID:nombre, Player State:texte");
}

TEST(InfoLecteur, identifiants) {
    struct Cas {
        DictionnaireDBus infos;
        std::optional<std::string> identifiant;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A numeric PersistentID becomes the 16 upper-case hexadecimal digits of its 64-bit pattern,
    // so -1 gives sixteen F and -2.0 ends in E. A real is accepted from -2^63 included to 2^63
    // excluded, since 2^63 no longer fits a signed 64-bit integer; NaN and infinity give nothing.
    // Digits sent as text are not parsed. A Track ID wins over PersistentID unless it is empty.
    const std::vector<Cas> cas{
        {{{"PersistentID", entier(255)}}, "00000000000000FF"},
        {{{"PersistentID", entier(-1)}}, "FFFFFFFFFFFFFFFF"},
        {{{"PersistentID", {"t", std::uint64_t{0xFEDCBA9876543210}}}}, "FEDCBA9876543210"},
        {{{"PersistentID", reel(255.0)}}, "00000000000000FF"},
        {{{"PersistentID", reel(-2.0)}}, "FFFFFFFFFFFFFFFE"},
        {{{"PersistentID", reel(-9223372036854775808.0)}}, "8000000000000000"},
        {{{"PersistentID", reel(9223372036854775808.0)}}, std::nullopt},
        {{{"PersistentID", reel(1e300)}}, std::nullopt},
        {{{"PersistentID", reel(nan)}}, std::nullopt},
        {{{"PersistentID", reel(std::numeric_limits<double>::infinity())}}, std::nullopt},
        {{{"PersistentID", texte("255")}}, std::nullopt},
        {{{"Track ID", texte("")}, {"PersistentID", entier(255)}}, "00000000000000FF"},
        {{{"Track ID", texte("spotify:track:1")}, {"PersistentID", entier(255)}}, "spotify:track:1"},
    };
    for (const auto& [infos, identifiant] : cas)
        EXPECT_EQ(InfoLecteur(AppEnEcoute::spotify, &infos).identifiant, identifiant);
}

TEST(InfoLecteur, depuisLesProprietesMpris) {
    // Kept through a pointer to a mutable dictionary because the end of the test changes the
    // artist in place, while the properties hold the same dictionary as const.
    auto metadonnees = std::make_shared<DictionnaireDBus>(DictionnaireDBus{
        {"xesam:title", texte("Titre")},
        {"xesam:artist", {"as", std::vector<std::string>{"Un", "Deux"}}},
        {"mpris:trackid", {"o", std::string("/org/mpris/MediaPlayer2/TrackList/NoTrack")}},
        {"mpris:length", entier(1000)}});
    const DictionnaireDBus proprietes{{"PlaybackStatus", texte("Paused")},
                                      {"Metadata", {"a{sv}", std::shared_ptr<const DictionnaireDBus>(metadonnees)}},
                                      {"CanControl", {"b", false}}};
    const ProprietesMpris lues(proprietes);
    EXPECT_EQ(lues.artiste(), "Un, Deux");
    // The NoTrack path is the one MPRIS reserves for "no track", so it must not pass for an
    // identifier.
    EXPECT_EQ(lues.identifiant(), std::nullopt);
    EXPECT_EQ(lues.capacite("CanControl"), false);
    // A capability the player did not send stays distinct from one it sent as false.
    EXPECT_EQ(lues.capacite("CanPause"), std::nullopt);
    const auto infos = lues.commeNotification();
    const InfoLecteur info(AppEnEcoute::spotify, &infos);
    EXPECT_EQ(info.lecture, LectureEnEcoute::enPause);
    EXPECT_EQ(info.titre, "Titre");
    EXPECT_EQ(info.artiste, "Un, Deux");
    // No Track ID appears, since NoTrack gave no identifier, and neither the length nor CanControl
    // is carried over.
    EXPECT_EQ(info.format, "Artist:texte, Name:texte, Player State:texte");

    // A player that gives one text for the artist, and a Metadata of the wrong type.
    metadonnees->insert_or_assign("xesam:artist", texte("Seul"));
    // The properties were not rebuilt: they share the dictionary just changed, and a new
    // ProprietesMpris reads the new value from it.
    EXPECT_EQ(ProprietesMpris(proprietes).artiste(), "Seul");
    const DictionnaireDBus mauvaises{{"Metadata", texte("rien")}};
    EXPECT_EQ(ProprietesMpris(mauvaises).titre(), std::nullopt);
}
