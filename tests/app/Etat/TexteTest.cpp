// The lookup, the language choice, the printf subset and the two tables as they ship.

#include "app/Etat/Texte.hpp"
#include "app/Etat/CatalogueTextes.hpp"
#include "app/Etat/FormatTexte.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <vector>

namespace Auralin {
namespace {

using AuralinTests::VariableEnvironnement;

TEST(FormatTexteTest, remplitLeSousEnsembleEtLaisseLeResteTelQuel) {
    const struct {
        const char* format;
        const char* attendu;
    } cas[] = {
        {"%@ and %@", "Salon and -9223372036854775808"},
        {"%2$@ puis %1$@", "-9223372036854775808 puis Salon"},
        {"%lld%%", "Salon%"},                   // a text given to %lld shows as it is
        {"%1$lld, %1$lld", "Salon, Salon"},     // one argument used twice
        {"%3$@|%@|%", "|Salon|%"},              // missing argument, trailing sign
        {"%d %s %0$@ 100%", "%d %s %0$@ 100%"}, // outside the subset: copied
    };
    const std::vector<ArgumentTexte> arguments{"Salon", std::int64_t{INT64_MIN}};
    for (const auto& c : cas)
        EXPECT_EQ(formateTexte(c.format, arguments), c.attendu) << c.format;
    // Never grouped, whatever the locale says.
    const std::vector<ArgumentTexte> grand{std::int64_t{1234567}};
    EXPECT_EQ(formateTexte("%lld", grand), "1234567");
    EXPECT_EQ(emplacements("%2$lld a %1$@ %%"), (std::map<int, char>{{1, '@'}, {2, 'd'}}));
}

TEST(LangueTest, valeursBrutes) {
    EXPECT_EQ(langueDepuisValeurBrute("fr"), Langue::francais);
    EXPECT_EQ(langueDepuisValeurBrute("en"), Langue::anglais);
    EXPECT_EQ(langueDepuisValeurBrute("FR"), std::nullopt);
    EXPECT_EQ(langueDepuisValeurBrute("fr_FR"), std::nullopt);
}

TEST(LangueTest, lePremierAnglaisOuFrancaisDesLanguesDeLUtilisateur) {
    using V = std::optional<std::string>;
    const struct {
        V language, lcAll, lcMessages, lang;
        Langue attendue;
    } cas[] = {
        {{}, {}, {}, {}, Langue::anglais},
        {{}, {}, {}, "fr_FR.UTF-8", Langue::francais},
        {"de:fr:en", {}, {}, "en_US.UTF-8", Langue::francais}, // LANGUAGE first, in its order
        {"de", {}, {}, "de_DE.UTF-8", Langue::anglais},
        {"", {}, "fr_CA.UTF-8", "en_GB.UTF-8", Langue::francais},
        {{}, "en_US.UTF-8", "fr_FR.UTF-8", {}, Langue::anglais}, // LC_ALL before LC_MESSAGES
        {{}, "C.UTF-8", {}, "fr_BE@euro", Langue::francais},
        {"fra:french", {}, {}, {}, Langue::anglais},
    };
    for (const auto& c : cas) {
        const VariableEnvironnement a("LANGUAGE", c.language), b("LC_ALL", c.lcAll),
            m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
        EXPECT_EQ(Texte::langue(), c.attendue) << c.language.value_or("-") << " " << c.lang.value_or("-");
    }
}

TEST(TexteTest, uneLangueForceeNeVautQueDansSaPortee) {
    const VariableEnvironnement a("LANGUAGE", std::nullopt), b("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(Texte::t("Stop everything"), "Stop everything");
    Texte::enLangue(Langue::francais, [] {
        EXPECT_EQ(Texte::langue(), Langue::francais);
        EXPECT_EQ(Texte::locale(), "fr");
        EXPECT_EQ(Texte::t("Stop everything"), "Tout arrêter");
        Texte::enLangueDuSysteme([] {
            EXPECT_EQ(Texte::t("Stop everything"), "Stop everything");
            EXPECT_EQ(Texte::locale(), "en_US");
        });
        EXPECT_EQ(Texte::t("Stop everything"), "Tout arrêter");
    });
    EXPECT_THROW(Texte::enLangue(Langue::francais, []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(Texte::langue(), Langue::anglais);
    EXPECT_EQ(Texte::enLangue(Langue::francais, [] { return Texte::t("Next"); }), "Suivant");
}

TEST(TexteTest, uneCleAbsenteDonneLeTexteAnglais) {
    Texte::enLangue(Langue::francais, [] {
        EXPECT_EQ(Texte::t("Not a key %@"), "Not a key %@");
        EXPECT_EQ(Texte::t("Not a key %@", {"x"}), "Not a key x");
        // French word order through positional arguments.
        EXPECT_EQ(Texte::t("%@ and %@", {"Salon", "Cuisine"}), "Salon et Cuisine");
        EXPECT_EQ(Texte::t("%@ refused the command (code %lld).", {"Spotify", -1728}),
                  "Spotify a refusé la commande (code -1728).");
    });
}

// Every key is in both tables with the same placeholders as the key itself, and formats with sample
// arguments into a text that holds each of them and no directive left over.
TEST(TablesTextesTest, chaqueCleDansLesDeuxLanguesAvecLesMemesEmplacements) {
    const auto& anglais = catalogueTextes(Langue::anglais);
    const auto& francais = catalogueTextes(Langue::francais);
    ASSERT_GE(anglais.size(), 100u);
    std::set<std::string> clesAnglaises, clesFrancaises;
    for (const auto& [cle, valeur] : anglais)
        clesAnglaises.insert(cle);
    for (const auto& [cle, valeur] : francais)
        clesFrancaises.insert(cle);
    EXPECT_EQ(clesAnglaises, clesFrancaises);

    for (const auto& [cle, valeur] : anglais) {
        const auto genres = emplacements(cle);
        std::vector<ArgumentTexte> arguments;
        std::vector<std::string> attendus;
        for (const auto& [position, genre] : genres) {
            ASSERT_EQ(position, static_cast<int>(arguments.size()) + 1) << cle;
            attendus.push_back(genre == '@' ? "«" + std::to_string(position) + "»"
                                            : std::to_string(1234560 + position));
            if (genre == '@')
                arguments.emplace_back(attendus.back());
            else
                arguments.emplace_back(1234560 + position);
        }
        for (const auto langue : toutesLesLangues) {
            const auto& table = catalogueTextes(langue);
            const auto traduction = table.find(cle);
            if (traduction == table.end()) continue; // reported by the key sets above
            EXPECT_EQ(emplacements(traduction->second), genres) << valeurBrute(langue) << ": " << cle;
            const auto texte = formateTexte(traduction->second, arguments);
            EXPECT_TRUE(emplacements(texte).empty()) << texte;
            for (const auto& attendu : attendus)
                EXPECT_NE(texte.find(attendu), std::string::npos) << texte;
        }
    }
}

// No text speaks of the other system, its settings panes or its apps. The keys listed are situations that
// cannot arise on Linux (consents that are granted at once, login items awaiting approval, the Home app's
// action): they keep their text and are never shown.
TEST(TablesTextesTest, aucunTexteNeNommeLAutreSysteme) {
    const std::set<std::string> sansUsage{
        "Open Home",
        "macOS hasn’t asked for permission to control %@ yet.",
        "to allow in System Settings > General > Login Items & Extensions",
    };
    // Whole words only: "HomePod" names a speaker, not an app.
    const auto contientMot = [](std::string_view texte, std::string_view mot) {
        const auto lettre = [&](std::size_t i) {
            return i < texte.size() && std::isalpha(static_cast<unsigned char>(texte[i]));
        };
        for (auto i = texte.find(mot); i != std::string_view::npos; i = texte.find(mot, i + 1))
            if ((i == 0 || !lettre(i - 1)) && !lettre(i + mot.size())) return true;
        return false;
    };
    for (const auto langue : toutesLesLangues)
        for (const auto& [cle, valeur] : catalogueTextes(langue)) {
            if (sansUsage.contains(cle)) continue;
            for (const char* mot : {"macOS", "Mac", "System Settings", "Réglages Système", "Home", "Maison",
                                    "Privacy", "Confidentialité", "Login Items"})
                EXPECT_FALSE(contientMot(valeur, mot)) << valeurBrute(langue) << ": " << valeur;
        }
}

} // namespace
} // namespace Auralin
