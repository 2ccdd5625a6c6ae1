// The now-playing public types: raw values, JSON forms, keys and sentences, equality.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/ChoixSourceEnEcoute.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "app/EnEcoute/LectureEnEcoute.hpp"
#include "app/EnEcoute/PilotageEnEcoute.hpp"
#include "app/EnEcoute/PochetteEnEcoute.hpp"
#include "tests/app/EnEcoute/Affichage.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

using namespace Auralin;
using nlohmann::json;

// The rows must stand in the order of toutesLesAppsEnEcoute, since they are compared by index.
// Each row is checked in both directions: from the app to its texts, and from the raw value and
// its JSON string back to the app.
TEST(TypesEnEcoute, apps) {
    struct Ligne {
        AppEnEcoute app;
        const char* brute;
        const char* cle;
        const char* nom;
        bool pilotable;
    };
    const std::vector<Ligne> table{{AppEnEcoute::spotify, "com.spotify.client", "spotify", "Spotify", true},
                                   {AppEnEcoute::musique, "com.apple.Music", "musique", "Musique", true},
                                   {AppEnEcoute::podcasts, "com.apple.podcasts", "podcasts", "Podcasts", false}};
    // An ASSERT because the loop indexes both lists: with a shorter app list, going on would read
    // past its end.
    ASSERT_EQ(toutesLesAppsEnEcoute.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& ligne = table[i];
        EXPECT_EQ(toutesLesAppsEnEcoute[i], ligne.app);
        EXPECT_EQ(valeurBrute(ligne.app), ligne.brute);
        EXPECT_EQ(cle(ligne.app), ligne.cle);
        EXPECT_EQ(nomDansPhrases(ligne.app), ligne.nom);
        EXPECT_EQ(estPilotable(ligne.app), ligne.pilotable);
        EXPECT_EQ(appDepuisValeurBrute(ligne.brute), ligne.app);
        EXPECT_EQ(json(ligne.app), json(ligne.brute));
        EXPECT_EQ(json(ligne.brute).get<AppEnEcoute>(), ligne.app);
    }
    // Raw values match whole and by case. The refused texts are a lowercase "music", a helper's
    // longer identifier, the key used in place of the raw value, and empty text.
    for (const char* texte : {"com.apple.music", "com.spotify.client.helper", "spotify", ""})
        EXPECT_EQ(appDepuisValeurBrute(texte), std::nullopt) << texte;
}

TEST(TypesEnEcoute, lecturesEtPilotages) {
    EXPECT_EQ(valeurBrute(LectureEnEcoute::joue), "joue");
    // The raw value of enPause is "pause", not the enumerator's name, which is why "enPause" is
    // among the refused texts below.
    EXPECT_EQ(lectureDepuisValeurBrute("pause"), LectureEnEcoute::enPause);
    for (const char* texte : {"enPause", "Paused", "Joue"})
        EXPECT_EQ(lectureDepuisValeurBrute(texte), std::nullopt) << texte;
    const std::vector<std::pair<PilotageEnEcoute, const char*>> pilotages{{PilotageEnEcoute::autorise, "autorise"},
                                                                          {PilotageEnEcoute::aDemander, "a-demander"},
                                                                          {PilotageEnEcoute::refuse, "refuse"},
                                                                          {PilotageEnEcoute::impossible, "impossible"}};
    for (const auto& [pilotage, brute] : pilotages) {
        EXPECT_EQ(valeurBrute(pilotage), brute);
        EXPECT_EQ(json(brute).get<PilotageEnEcoute>(), pilotage);
    }
    // The same rule as for enPause: the accepted text is "a-demander", and the enumerator's
    // spelling gives nothing.
    EXPECT_EQ(pilotageDepuisValeurBrute("aDemander"), std::nullopt);
}

TEST(TypesEnEcoute, choixDeSourceEnJson) {
    const auto forcee = ChoixSourceEnEcoute::forcee(AppEnEcoute::musique);
    // A choice is an object whose single key names the case. A forced app sits under "_0" as its
    // raw value, while the automatic case holds an empty object, so both forms read back the same
    // way.
    EXPECT_EQ(json(forcee), json::parse(R"({"forcee":{"_0":"com.apple.Music"}})"));
    EXPECT_EQ(json(ChoixSourceEnEcoute::automatique()), json::parse(R"({"automatique":{}})"));
    for (const auto& choix : {forcee, ChoixSourceEnEcoute::automatique(), ChoixSourceEnEcoute::forcee(AppEnEcoute::spotify)})
        EXPECT_EQ(json(choix).get<ChoixSourceEnEcoute>(), choix);
    // Unknown keys do not count.
    EXPECT_EQ(json::parse(R"({"automatique":{},"autre":1})").get<ChoixSourceEnEcoute>(), ChoixSourceEnEcoute::automatique());

    struct Cas {
        const char* texte;
        const char* message;
    };
    // Only known keys are counted: {} and {"autre":{}} both have none, and the second text has
    // two. Past the count, the content is checked: an unknown raw value is quoted, a missing "_0"
    // is named, and a wrong JSON type is reported by the name of the type found.
    const std::vector<Cas> refus{
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"automatique":{},"forcee":{"_0":"com.apple.Music"}})", "Invalid number of keys found, expected one."},
        {R"({"autre":{}})", "Invalid number of keys found, expected one."},
        {R"({"forcee":{"_0":"com.apple.music"}})", "invalid String value com.apple.music"},
        {R"({"forcee":{}})", "_0"},
        {R"({"automatique":true})", "boolean"},
        {R"([])", "array"},
    };
    // The expected text is searched for inside what() rather than compared whole, because
    // nlohmann::json puts its own prefix before the message.
    for (const auto& [texte, message] : refus) {
        try {
            // Reading must throw, so the next statement is reached only when a bad text was
            // accepted. An exception from outside the json::exception family is not caught here
            // and fails the test through GoogleTest.
            json::parse(texte).get<ChoixSourceEnEcoute>();
            ADD_FAILURE() << texte << " accepté";
        } catch (const json::exception& erreur) {
            EXPECT_NE(std::string(erreur.what()).find(message), std::string::npos) << texte << " : " << erreur.what();
        }
    }

    // The forced Musique choice goes in twice, built separately, and must merge into one entry:
    // three insertions, two elements. That needs the hash to agree with equality.
    const std::unordered_set<ChoixSourceEnEcoute> ensemble{ChoixSourceEnEcoute::automatique(), forcee,
                                                           ChoixSourceEnEcoute::forcee(AppEnEcoute::musique)};
    EXPECT_EQ(ensemble.size(), 2U);
}

TEST(TypesEnEcoute, erreursClesEtPhrases) {
    struct Ligne {
        ErreurEnEcoute erreur;
        const char* cle;
        const char* phrase;
    };
    // The key depends on the kind of error alone, while the sentence also carries the app's name.
    // For appleEvent the code is printed with its sign: -1708 and 42 share the key "apple-event"
    // but not the sentence.
    const std::vector<Ligne> table{
        {ErreurEnEcoute::appFermee(AppEnEcoute::spotify), "app-fermee", "Spotify n'est pas ouverte."},
        {ErreurEnEcoute::autorisationRefusee(AppEnEcoute::musique), "autorisation-refusee",
         "Le pilotage de Musique est refusé par les règles d'accès du bus de session (D-Bus)."},
        {ErreurEnEcoute::autorisationADemander(AppEnEcoute::spotify), "autorisation-a-demander",
         "Le système n'a pas encore demandé l'autorisation de piloter Spotify."},
        {ErreurEnEcoute::pilotageImpossible(AppEnEcoute::podcasts), "pilotage-impossible",
         "Podcasts ne se pilote pas depuis une autre app."},
        {ErreurEnEcoute::delaiDepasse(AppEnEcoute::spotify), "delai-depasse", "Spotify ne répond pas."},
        {ErreurEnEcoute::appleEvent(AppEnEcoute::musique, -1708), "apple-event",
         "Musique a refusé la commande (code -1708)."},
        {ErreurEnEcoute::appleEvent(AppEnEcoute::musique, 42), "apple-event", "Musique a refusé la commande (code 42)."},
        {ErreurEnEcoute::rienNeJoue(), "rien-ne-joue", "Rien ne joue."},
    };
    for (const auto& [erreur, cle, phrase] : table) {
        EXPECT_EQ(erreur.cle(), cle);
        EXPECT_EQ(erreur.description(), phrase);
    }
    // Equality looks beyond the key: two errors of the same kind differ when the code or the app
    // differs.
    EXPECT_NE(ErreurEnEcoute::appleEvent(AppEnEcoute::musique, -1708), ErreurEnEcoute::appleEvent(AppEnEcoute::musique, -1));
    EXPECT_NE(ErreurEnEcoute::appFermee(AppEnEcoute::spotify), ErreurEnEcoute::appFermee(AppEnEcoute::musique));
}

TEST(TypesEnEcoute, egalitesDesValeurs) {
    const std::string url = "https://i.example/a.jpg";
    // The address alone does not make two covers equal: the same url with and without bytes is two
    // values, so a change is seen when the image arrives.
    EXPECT_NE(PochetteEnEcoute(PochetteEnEcoute::Octets{1, 2}, url), PochetteEnEcoute(std::nullopt, url));
    EXPECT_EQ(PochetteEnEcoute(PochetteEnEcoute::Octets{1, 2}, url), PochetteEnEcoute(PochetteEnEcoute::Octets{1, 2}, url));
    EXPECT_EQ(PochetteEnEcoute(std::nullopt, std::nullopt), PochetteEnEcoute(std::nullopt, std::nullopt));
    // Present but empty bytes are not the same as no bytes. The next line holds the same rule for
    // a track's first field. Its extra parentheses keep the macro from splitting the braces at
    // their commas.
    EXPECT_NE(PochetteEnEcoute(PochetteEnEcoute::Octets{}, std::nullopt), PochetteEnEcoute(std::nullopt, std::nullopt));
    EXPECT_NE((MorceauEnEcoute{std::string(), {}, {}, {}}), (MorceauEnEcoute{}));

    EXPECT_EQ(EtatEnEcoute::rienNeJoue().source(), std::nullopt);
    const SourceEnEcoute source{AppEnEcoute::spotify, LectureEnEcoute::joue, std::nullopt, PilotageEnEcoute::autorise};
    EXPECT_EQ(EtatEnEcoute::depuis(source).source(), source);
    EXPECT_NE(EtatEnEcoute::depuis(source), EtatEnEcoute::rienNeJoue());
    // Only the playing state changes in this copy, which must be enough to make the two states
    // differ: the whole source is compared, not just the app.
    auto enPause = source;
    enPause.lecture = LectureEnEcoute::enPause;
    EXPECT_NE(EtatEnEcoute::depuis(source), EtatEnEcoute::depuis(enPause));
}
