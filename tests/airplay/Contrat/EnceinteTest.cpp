/*
 * Fixes the contract types as values: how identifiers are abridged, the exact JSON each type
 * writes, what reading accepts or refuses, and how equality and hashing agree. The fixture salon()
 * feeds most of the tests; its JSON is written, compared, read back, or spoiled in one key to
 * provoke an error. The error tests look for a part of the message, so the wording of the reading
 * errors is held too.
 */
#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Contrat/EtatEnceinte.hpp"
#include "airplay/Contrat/FormatEntree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using nlohmann::json;
using testing::HasSubstr;

namespace {

// Fills each field the JSON tests look at, the optional volume and the members included. It
// returns a new value on each call, so a test may change its copy freely.
Enceinte salon() {
    return Enceinte{
        .id = IdentifiantEnceinte("AABBCCDDEEFF"),
        .nom = "Salon",
        .modele = "AudioAccessory5,1",
        .genre = GenreEnceinte::paireStereo,
        .adresses = {{"192.168.1.20", 7000}, {"fe80::1", 7000}},
        .acces = ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul),
        .volumeInitial = 0.25,
        .membres = {IdentifiantEnceinte("112233445566"), IdentifiantEnceinte("778899AABBCC")},
    };
}

TEST(IdentifiantEnceinte, sAbregeEnCaracteresPercusPasEnOctets) {
    // Five characters or more leave the first four and "…"; four or fewer leave "…" alone, since
    // four plus the mark would show the whole identifier. A character is what a reader sees:
    // "ab🇫🇷d" counts four, although the flag is two code points and eight bytes.
    const std::vector<std::pair<std::string, std::string>> cas{
        {"0123456789AB", "0123…"},
        {"ABCDE", "ABCD…"},
        {"ABCD", "…"},
        {"", "…"},
        {"éèàçù", "éèàç…"},
        {"e\u0301e\u0301e\u0301e\u0301e\u0301",
         "e\u0301e\u0301e\u0301e\u0301…"}, // accents as combining marks
        {"🇫🇷🇩🇪🇮🇹🇪🇸🇬🇧", "🇫🇷🇩🇪🇮🇹🇪🇸…"},       // each flag is two code points
        {"ab🇫🇷d", "…"},
    };
    for (const auto& [texte, abrege] : cas) {
        SCOPED_TRACE(texte);
        EXPECT_EQ(IdentifiantEnceinte(texte).abrege(), abrege);
    }
}

TEST(IdentifiantEnceinte, gardeSonTexteTelQuelEtNeSeMasqueQueSurDemande) {
    EXPECT_NE(IdentifiantEnceinte("abc"), IdentifiantEnceinte("ABC"));
    // The outer blanks are part of the identifier and must survive. They count when it is abridged
    // too: " 012…" keeps the blank and three digits.
    const IdentifiantEnceinte id(" 0123456789ab ");
    EXPECT_EQ(json(id), " 0123456789ab ");
    EXPECT_EQ(versJson(id, {.masqueIdentifiants = false}), " 0123456789ab ");
    EXPECT_EQ(versJson(id, {.masqueIdentifiants = true}), " 012…");
    // An abridged text read back is just another identifier.
    EXPECT_EQ(json(" 012…").get<IdentifiantEnceinte>(), IdentifiantEnceinte(" 012…"));

    // Masking must reach the identifiers nested in the members, not only the speaker's own.
    const auto masquee = versJson(salon(), {.masqueIdentifiants = true});
    EXPECT_EQ(masquee["id"], "AABB…");
    EXPECT_EQ(masquee["membres"], json({"1122…", "7788…"}));
}

TEST(CodageJson, formesExactesDesTypesDuContrat) {
    struct Cas {
        json encode;
        std::string attendu;
    };
    // Without a volume the "volumeInitial" key is left out altogether, not written as null.
    auto sansVolume = salon();
    sansVolume.volumeInitial.reset();
    sansVolume.acces = ExigenceAcces::aucune();
    // Comparing whole strings works because nlohmann::json keeps object keys sorted by default,
    // whatever order the fields are written in. The text also shows the number types: the rate is
    // a floating-point value, so it prints 96000.0, while the channel count prints 6.
    const std::vector<Cas> cas{
        {AdresseEnceinte{"salon.local", 7000}, R"({"hote":"salon.local","port":7000})"},
        {GenreEnceinte::homePod, R"("homePod")"},
        {GenreEnceinte::appleTV, R"("appleTV")"},
        {ExigenceAcces::aucune(), R"({"aucune":{}})"},
        {ExigenceAcces::codeAffiche(), R"({"codeAffiche":{}})"},
        {ExigenceAcces::motDePasse(), R"({"motDePasse":{}})"},
        {ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul),
         R"({"nonPriseEnCharge":{"raison":"airPlay1Seul"}})"},
        {FormatEntree{96000, 6}, R"({"canaux":6,"frequence":96000.0})"},
        {salon(),
         R"({"acces":{"nonPriseEnCharge":{"raison":"airPlay1Seul"}},"adresses":[{"hote":"192.168.1.20","port":7000},)"
         R"({"hote":"fe80::1","port":7000}],"genre":"paireStereo","id":"AABBCCDDEEFF",)"
         R"("membres":["112233445566","778899AABBCC"],"modele":"AudioAccessory5,1","nom":"Salon","volumeInitial":0.25})"},
        {sansVolume,
         R"({"acces":{"aucune":{}},"adresses":[{"hote":"192.168.1.20","port":7000},{"hote":"fe80::1","port":7000}],)"
         R"("genre":"paireStereo","id":"AABBCCDDEEFF","membres":["112233445566","778899AABBCC"],)"
         R"("modele":"AudioAccessory5,1","nom":"Salon"})"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.encode.dump(), c.attendu);

    // Reading back must give an equal value, with the volume present and with it absent.
    for (const auto& enceinte : {salon(), sansVolume})
        EXPECT_EQ(json(enceinte).get<Enceinte>(), enceinte);
    EXPECT_EQ(json(FormatEntree{96000, 6}).get<FormatEntree>(), (FormatEntree{96000, 6}));
}

TEST(CodageJson, lecturesTolereesOuRefusees) {
    // An unknown key beside the one known case is ignored.
    EXPECT_EQ(json::parse(R"({"codeAffiche":{}, "autre":1})").get<ExigenceAcces>(),
              ExigenceAcces::codeAffiche());
    // Numbers are judged by value, not by how they are written: a whole 44100 will do for the
    // rate, and 2.0 for the channels because it has no fraction. 2.5 is refused below.
    EXPECT_EQ(json::parse(R"({"frequence":44100,"canaux":2.0})").get<FormatEntree>(),
              FormatEntree::stereo44k);
    auto enceinte = json(salon());
    // Null reads as no volume, just like a missing key.
    enceinte["volumeInitial"] = nullptr;
    EXPECT_EQ(enceinte.get<Enceinte>().volumeInitial, std::nullopt);

    // Gives a valid speaker with a single key replaced, so that a failed reading can only come
    // from that key.
    const auto avec = [](std::string cle, json valeur) {
        auto enceinte = json(salon());
        enceinte[cle] = std::move(valeur);
        return enceinte;
    };
    auto sansNom = json(salon());
    sansNom.erase("nom");
    struct Cas {
        std::string quoi;
        std::function<void()> lecture;
        std::string message;
    };
    // Each reading is wrapped in a function so that it throws inside the loop's try block, not
    // while the table is built. Two lambdas capture sansNom and avec by reference, so both must
    // outlive the table. For ExigenceAcces only the known cases are counted: two of them, or none
    // beside "autre", give the same message.
    const std::vector<Cas> cas{
        {"deux cas", [] { json::parse(R"({"aucune":{},"motDePasse":{}})").get<ExigenceAcces>(); },
         "Invalid number of keys found, expected one."},
        {"aucun cas", [] { json::parse(R"({"autre":{}})").get<ExigenceAcces>(); },
         "Invalid number of keys found, expected one."},
        {"cas sans objet", [] { json::parse(R"({"aucune":true})").get<ExigenceAcces>(); }, "found boolean"},
        {"raison inconnue",
         [] { json::parse(R"({"nonPriseEnCharge":{"raison":"RSA"}})").get<ExigenceAcces>(); },
         "invalid String value RSA"},
        {"genre en majuscule", [] { json("HomePod").get<GenreEnceinte>(); }, "invalid String value HomePod"},
        {"port trop grand", [] { json::parse(R"({"hote":"h","port":70000})").get<AdresseEnceinte>(); },
         "<70000> does not fit"},
        {"port négatif", [] { json::parse(R"({"hote":"h","port":-1})").get<AdresseEnceinte>(); },
         "<-1> does not fit"},
        {"canaux fractionnaires",
         [] { json::parse(R"({"frequence":44100,"canaux":2.5})").get<FormatEntree>(); },
         "<2.5> does not fit"},
        {"fréquence en texte", [] { json::parse(R"({"frequence":"44100","canaux":2})").get<FormatEntree>(); },
         "found string"},
        {"clé absente", [&] { sansNom.get<Enceinte>(); }, "'nom' not found"},
        {"membres pas en liste", [&] { avec("membres", "AABB").get<Enceinte>(); }, "found string"},
        {"identifiant numérique", [&] { avec("id", 12).get<Enceinte>(); }, "found number"},
        {"pas un objet", [] { json::array().get<Enceinte>(); }, "found array"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        try {
            c.lecture();
            ADD_FAILURE() << "lu sans erreur";
        } catch (const json::exception& e) {
            // Only a part is compared, because nlohmann::json puts its own exception identifier in
            // front of its messages.
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(CodageJson, unNombreNonFiniNEstPasEcritEnNull) {
    auto enceinte = salon();
    // nlohmann::json would print NaN as null, and null reads back as no volume. Refusing it at
    // encoding keeps a bad number from silently becoming a missing one.
    enceinte.volumeInitial = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(versJson(enceinte, {}), json::type_error);
    EXPECT_THROW(json(FormatEntree{INFINITY, 2}), json::type_error);
}

TEST(EtatEnceinte, egaliteEtHachageParCasEtCharge) {
    const std::hash<EtatEnceinte> h;
    EXPECT_EQ(EtatEnceinte::allumee(0.5), EtatEnceinte::allumee(0.5));
    // 0.0 and -0.0 compare equal although their bits differ, so their hashes must agree too. A
    // hash taken from the raw bits would lose such a value in an unordered container.
    EXPECT_EQ(EtatEnceinte::allumee(0.0), EtatEnceinte::allumee(-0.0));
    EXPECT_EQ(h(EtatEnceinte::allumee(0.0)), h(EtatEnceinte::allumee(-0.0)));
    EXPECT_NE(EtatEnceinte::allumee(0.5), EtatEnceinte::allumee(0.6));
    EXPECT_EQ(EtatEnceinte::erreur(ErreurAirPlay::occupee()), EtatEnceinte::erreur(ErreurAirPlay::occupee()));
    EXPECT_NE(EtatEnceinte::erreur(ErreurAirPlay::occupee()),
              EtatEnceinte::erreur(ErreurAirPlay::introuvable()));
    EXPECT_NE(EtatEnceinte::eteinte(), EtatEnceinte::connexion());

    // The same rule inside the other records that carry a volume or a rate.
    auto a = salon(), b = salon();
    a.volumeInitial = 0.0;
    b.volumeInitial = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Enceinte>{}(a), std::hash<Enceinte>{}(b));
    // No volume is not the same as volume 0: a still holds 0.0 here.
    b.volumeInitial.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<FormatEntree>{}({0.0, 2}), std::hash<FormatEntree>{}({-0.0, 2}));
    EXPECT_EQ(FormatEntree::stereo44k, (FormatEntree{44100, 2}));
}

} // namespace
