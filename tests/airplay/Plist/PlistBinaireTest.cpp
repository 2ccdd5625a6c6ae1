/*
 * Checks the property list reader and writer against Python's plistlib, against hand-built bytes
 * and against each other. Files written by Python must decode to one reference dictionary, and
 * what the encoder writes for that dictionary, slightly extended, goes back through a Python
 * script and is compared as text. Refusals are tested mostly on documents assembled object by
 * object, which allows shapes an ordinary writer does not produce, such as a list that contains
 * itself. The Python comparison needs python3 on the PATH, and the data files are looked up under
 * the directory that racine() gives.
 */
#include "airplay/Plist/PlistBinaire.hpp"

#include "airplay/Plist/LecturePlist.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::octets;

using Tableau = ValeurPlist::Tableau;

// Without AURALIN_RACINE the current directory is used, so the tests must then run from the
// directory that holds tests/.
std::string racine() {
    const char* chemin = std::getenv("AURALIN_RACINE");
    return chemin ? chemin : ".";
}

Octets fichier(const std::string& nom) {
    // A file that does not open yields no bytes instead of an error, so a wrong root shows up in
    // LitCeQuePythonEcrit as a decoding refusal for 0 bytes.
    std::ifstream entree(racine() + "/tests/airplay/Plist/donnees/" + nom, std::ios::binary);
    return Octets(std::istreambuf_iterator<char>(entree), {});
}

// What Python's plistlib reads in `donnees`, as one canonical line (see donnees/lis-plist.py).
std::string luParPython(const Octets& donnees) {
    // mkstemp writes the chosen name over the six X, so this must be a modifiable array and not a
    // pointer to a literal.
    char chemin[] = "/tmp/auralin-plist-XXXXXX";
    const int fd = ::mkstemp(chemin);
    // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which does not
    // compile in a function that returns a string.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, donnees.data(), donnees.size()), static_cast<ssize_t>(donnees.size()));
    ::close(fd);
    const auto commande = "python3 " + racine() + "/tests/airplay/Plist/donnees/lis-plist.py " + chemin;
    std::string sortie;
    if (FILE* tube = ::popen(commande.c_str(), "r")) {
        std::array<char, 4096> tampon{};
        // fread gives 0 at the end of the script's output, which ends the loop. If the script
        // prints nothing, the result is empty and the caller's comparison fails.
        while (const auto n = std::fread(tampon.data(), 1, tampon.size(), tube))
            sortie.append(tampon.data(), n);
        ::pclose(tube);
    }
    ::unlink(chemin);
    if (!sortie.empty() && sortie.back() == '\n') sortie.pop_back();
    return sortie;
}

// The dictionary that donnees/genere-plists.py gives to plistlib.
DictionnairePlist dictionnaireDePython() {
    Tableau suite;
    for (int i = 0; i < 20; ++i)
        suite.emplace_back(i);
    // Booleans sit next to the integers 1 and 0, so a codec that merges them fails. With 20 items,
    // "suite" exceeds the 14 that fit in a binary marker byte, and its count takes a separate
    // integer. The date counts seconds from 1 January 2001: 8521 days and 45015 s make 736259415,
    // that is 2024-05-01T12:30:15.
    return {
        {"texte", "Salon é 🎵"},
        {"vide", ""},
        {"long", "une clé de plus de quinze caractères"},
        {"entier", 42},
        {"zero", 0},
        {"un", 1},
        {"vrai", true},
        {"faux", false},
        {"negatif", -7},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::uint64_t>::max()},
        {"large", 70000},
        {"reel", 0.5},
        {"octets", Octets{0, 1, 0xFF}},
        {"date", DatePlist{736259415.0}},
        {"liste", Tableau{DictionnairePlist{{"a", 1}}, DictionnairePlist{{"b", Tableau{true, "x", 1}}}}},
        {"imbrique",
         DictionnairePlist{{"profond", DictionnairePlist{{"n", 300}}}, {"rien", DictionnairePlist{}}}},
        {"suite", suite},
    };
}

// A binary property list of the given objects, with one-byte references, and one-byte offsets unless an
// object lies further.
Octets bplist(const std::vector<Octets>& objets, std::uint64_t racineIndex = 0) {
    Octets sortie = octets("bplist00");
    std::vector<std::uint64_t> positions;
    for (const auto& objet : objets) {
        positions.push_back(sortie.size());
        sortie.insert(sortie.end(), objet.begin(), objet.end());
    }
    const std::uint64_t table = sortie.size();
    // Positions only grow, so the last one decides the width for the whole table: 133 gives one
    // byte, 2019 gives four. `objets` must hold at least one object, since back() needs an
    // element.
    const std::uint8_t largeur = positions.back() < 256 ? 1 : 4;
    // Most significant byte first: position 2019 on four bytes is 00 00 07 E3.
    for (const auto position : positions)
        for (int i = largeur - 1; i >= 0; --i)
            sortie.push_back(static_cast<std::uint8_t>(position >> (8 * i)));
    // The trailer is the document's last 32 bytes: six zeros, the offset width, the reference
    // width, then object count, root index and table position on eight bytes each. A reader starts
    // from it, so neither order nor sizes may change.
    sortie.insert(sortie.end(), {0, 0, 0, 0, 0, 0, largeur, 1});
    ajoute(sortie, static_cast<std::uint64_t>(objets.size()), OrdreOctets::grosBoutiste);
    ajoute(sortie, racineIndex, OrdreOctets::grosBoutiste);
    ajoute(sortie, table, OrdreOctets::grosBoutiste);
    return sortie;
}

// imbrique(2) is [[1]] and imbrique(0) the bare number: `niveaux` counts the lists, not the
// dictionary a test puts around them.
ValeurPlist imbrique(int niveaux) {
    ValeurPlist valeur = 1;
    for (int i = 0; i < niveaux; ++i)
        valeur = Tableau{valeur};
    return valeur;
}

TEST(PlistBinaire, LitCeQuePythonEcrit) {
    EXPECT_EQ(PlistBinaire::decode(fichier("python.bplist")), dictionnaireDePython());
    EXPECT_EQ(PlistBinaire::decode(fichier("python.xml")), dictionnaireDePython());
}

TEST(PlistBinaire, PythonLitCeQueNousEcrivons) {
    auto dictionnaire = dictionnaireDePython();
    Tableau longue; // more than 255 objects: two-byte references and offsets
    std::string attendue;
    // The 300 values are distinct, so even a writer that stores equal values once needs more than
    // 255 objects. `attendue` starts "[int:0,int:1000" and stays open; the literal below closes
    // its bracket.
    for (int i = 0; i < 300; ++i) {
        longue.emplace_back(i * 1000);
        attendue += (i ? ",int:" : "[int:") + std::to_string(i * 1000);
    }
    dictionnaire.insert_or_assign("suite", longue);
    // The text comparison shows the sign of -0.0, which == would take for 0.0.
    dictionnaire.insert_or_assign("reels", Tableau{-0.0, 1e300, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(
        luParPython(PlistBinaire::encode(dictionnaire)),
        "{date=date:2024-05-01T12:30:15,entier=int:42,faux=false,imbrique={profond={n=int:300},rien={}},"
        "large=int:70000,liste=[{a=int:1},{b=[true,str:x,int:1]}],long=str:une clé de plus de quinze "
        "caractères,"
        "max=int:18446744073709551615,min=int:-9223372036854775808,negatif=int:-7,octets=data:0001ff,"
        "reel=real:0.5,reels=[real:-0.0,real:1e+300,real:inf],suite=" +
            attendue +
            "],"
            "texte=str:Salon é 🎵,un=int:1,vide=str:,vrai=true,zero=int:0}");
    EXPECT_EQ(luParPython(PlistBinaire::encode({})), "{}");
}

TEST(PlistBinaire, AllerRetour) {
    // profondeurMax lists under the root must still decode, while RefuseCeQuiNEstPasUnePlist
    // expects one more to be refused: together they pin the limit from both sides.
    for (const auto& dictionnaire : {DictionnairePlist{}, dictionnaireDePython(),
                                     DictionnairePlist{{"profond", imbrique(LecturePlist::profondeurMax)}}}) {
        EXPECT_EQ(PlistBinaire::decode(PlistBinaire::encode(dictionnaire)), dictionnaire);
    }
    // NaN is not equal to itself, so it cannot go through the dictionary comparison above.
    const auto nan = PlistBinaire::decode(PlistBinaire::encode({{"x", std::nan("")}}));
    EXPECT_TRUE(std::isnan(*nan.at("x").si<double>()));
}

TEST(PlistBinaire, LitLaFormeXML) {
    // Entities are resolved but CDATA is taken as it stands, so <brut> comes out as text. The
    // base64 AAH/ gives 00 01 FF once the white space around it is skipped.
    const auto xml = octets(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- écrit à la main -->
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>a &amp; b</key><string>&lt;&#233;&#x1F3B5;&gt;<![CDATA[<brut>]]></string>
  <key>vide</key><string/>
  <key>vrai</key><true></true>
  <key>reels</key><array><real>-1.5</real><real>+2</real><real>nan</real></array>
  <key>entiers</key><array><integer> -12 </integer><integer>+3</integer></array>
  <key>donnees</key><data>
    AAH/
  </data>
  <key>rien</key><array/>
</dict></plist>
)");
    const auto lu = PlistBinaire::decode(xml);
    EXPECT_EQ(lu.at("a & b"), ValeurPlist("<é🎵><brut>"));
    EXPECT_EQ(lu.at("vide"), ValeurPlist(""));
    EXPECT_EQ(lu.at("vrai"), ValeurPlist(true));
    const auto& reels = *lu.at("reels").si<Tableau>();
    EXPECT_EQ(reels.at(0), ValeurPlist(-1.5));
    EXPECT_EQ(reels.at(1), ValeurPlist(2.0));
    EXPECT_TRUE(std::isnan(*reels.at(2).si<double>()));
    EXPECT_EQ(lu.at("entiers"), ValeurPlist(Tableau{-12, 3}));
    EXPECT_EQ(lu.at("donnees"), ValeurPlist(Octets{0, 1, 0xFF}));
    EXPECT_EQ(lu.at("rien"), ValeurPlist(Tableau{}));
}

// A list of `n` one-byte references to object 3, the root being {"k": that list}, then `partage` as
// object 3.
Octets partage(std::uint32_t n, Octets partage) {
    // 0xAF marks a list whose count follows as an integer, and 0x12 an integer of four bytes, wide
    // enough for the 16 million references used below.
    Octets liste{0xAF, 0x12};
    ajoute(liste, n, OrdreOctets::grosBoutiste);
    liste.insert(liste.end(), n, 3);
    // The 3s in the list are this call's fourth object: reordering the objects changes what is
    // shared.
    return bplist({{0xD1, 1, 2}, {0x51, 'k'}, std::move(liste), std::move(partage)});
}

Octets donnees(std::uint32_t n) {
    // The same counted form for raw bytes: donnees(100) is 106 bytes, two markers, four of count
    // and 100 of content.
    Octets objet{0x4F, 0x12};
    ajoute(objet, n, OrdreOctets::grosBoutiste);
    objet.insert(objet.end(), n, 0xAB);
    return objet;
}

TEST(PlistBinaire, RefuseCeQuiNEstPasUnePlist) {
    const auto illisible = [](std::size_t n) {
        return ErreurAirPlay::messageIllisible("plist illisible (" + std::to_string(n) + " octets)");
    };
    const auto sansDictionnaire = ErreurAirPlay::messageIllisible("plist sans dictionnaire à la racine");
    const Octets cle{0x51, 'k'};
    std::vector<Octets> exponentiel{{0xD1, 1, 2}, cle}; // each list holds the next one twice, 40 times
    // Objects 2 to 41 are the lists and object 42 is the number 7, so a document of 210 bytes
    // would unfold into 2^40 numbers.
    for (std::uint8_t i = 2; i < 42; ++i)
        exponentiel.push_back({0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    exponentiel.push_back({0x10, 7});
    auto tronquee = fichier("python.bplist");
    // The trailer is located from the end, so one missing byte shifts all its fields.
    tronquee.resize(tronquee.size() - 1);

    struct Cas {
        const char* nom;
        Octets donnees;
        ErreurAirPlay erreur;
    };
    const auto plist = [](std::vector<Octets> objets) { return bplist(objets); };
    // illisible(0) means "unreadable, with this input's own size", which the loop below fills in;
    // sansDictionnaire is for readable documents whose root is not a dictionary with text keys.
    // The "trop profond" input is encoded here, outside the try, so the encoder must accept a
    // depth that the decoder refuses.
    const std::vector<Cas> cas{
        {"aucun octet", {}, illisible(0)},
        {"texte quelconque", octets("bonjour"), illisible(7)},
        {"autre version binaire", octets("bplist01"), illisible(8)},
        {"binaire tronqué", tronquee, illisible(tronquee.size())},
        {"racine liste", plist({{0xA1, 1}, {0x10, 1}}), sansDictionnaire},
        {"racine texte", plist({{0x51, 'a'}}), sansDictionnaire},
        {"racine à clé entière", plist({{0xD1, 1, 1}, {0x10, 1}}), sansDictionnaire},
        {"clé entière plus bas", plist({{0xD1, 1, 2}, cle, {0xD1, 3, 3}, {0x10, 1}}), illisible(0)},
        {"liste qui se contient", plist({{0xD1, 1, 2}, cle, {0xA1, 2}}), illisible(0)},
        {"référence hors table", plist({{0xD1, 1, 9}, cle}), illisible(0)},
        {"longueur au-delà des objets", plist({{0xD1, 1, 2}, cle, {0x4F, 0x12, 0, 0x0F, 0x42, 0x40}}),
         illisible(0)},
        {"ASCII avec un octet haut", plist({{0xD1, 1, 2}, cle, {0x51, 0xE9}}), illisible(0)},
        {"UTF-16 à demi-paire", plist({{0xD1, 1, 2}, cle, {0x61, 0xD8, 0x3C}}), illisible(0)},
        {"entier de 16 octets trop grand",
         plist({{0xD1, 1, 2}, cle, {0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}), illisible(0)},
        {"nul et UID refusés", plist({{0xD1, 1, 2}, cle, {0x80, 1}}), illisible(0)},
        {"partage exponentiel", plist(exponentiel), illisible(0)},
        // An object referenced many times is built as many times: what a document may build is bounded by its
        // size, and by a ceiling whatever its size, every list's slots counted before they are made.
        // 65 KB sharing 32 KiB of bytes 32768 times would build 1 GiB.
        {"32 Kio partagés 32768 fois", partage(32768, donnees(32768)), illisible(0)},
        // 1 MB whose 20 references build 20 MB: within 32 bytes per byte, over the ceiling.
        {"1 Mo partagé 20 fois", partage(20, donnees(1'000'000)), illisible(0)},
        // What a device on the network may send as device information: 16 million references to one number.
        {"16 millions de références à un entier", partage(16'000'000, {0x10, 1}), illisible(0)},
        {"trop profond", PlistBinaire::encode({{"x", imbrique(LecturePlist::profondeurMax + 1)}}),
         illisible(0)},
        {"XML racine liste", octets("<plist><array/></plist>"), sansDictionnaire},
        {"XML élément inconnu", octets("<plist><dict><key>a</key><nul/></dict></plist>"), illisible(0)},
        {"XML base64 invalide", octets("<plist><dict><key>a</key><data>A</data></dict></plist>"),
         illisible(0)},
        {"XML date invalide",
         octets("<plist><dict><key>a</key><date>2024-13-01T00:00:00Z</date></dict></plist>"), illisible(0)},
        {"XML non fermé", octets("<plist><dict><key>a</key><string>x</dict></plist>"), illisible(0)},
        {"XML avec sous-ensemble interne",
         octets("<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><dict/></plist>"), illisible(0)},
        {"XML suivi d'autre chose", octets("<plist><dict/></plist><plist/>"), illisible(0)},
    };
    for (const auto& c : cas) {
        // The trace names the case in a failure, and ADD_FAILURE does not stop the loop, so the
        // remaining cases still run.
        SCOPED_TRACE(c.nom);
        try {
            PlistBinaire::decode(c.donnees);
            ADD_FAILURE() << "accepté";
        } catch (const ErreurAirPlay& e) {
            // The byte count of the refused input, whatever it is, unless the case gives its own text.
            const auto attendue = c.erreur == illisible(0) ? illisible(c.donnees.size()) : c.erreur;
            EXPECT_EQ(e, attendue);
        }
    }
}

// Sharing as writers do (one key or value for many entries) stays well within the bound, and a large document
// that shares little decodes whole.
TEST(PlistBinaire, UnPartageOrdinaireEtUnGrandDocumentSeLisent) {
    // These 2173 bytes build 200000 bytes of data, about 92 times their size: a small document
    // must be allowed that much.
    const auto lu = PlistBinaire::decode(partage(2000, donnees(100)));
    const auto& liste = *lu.at("k").si<Tableau>();
    // ASSERT, because back() on an empty list would be undefined.
    ASSERT_EQ(liste.size(), 2000u);
    EXPECT_EQ(liste.back(), ValeurPlist(Octets(100, 0xAB)));
    // One reference to 4 MB must pass where twenty to 1 MB are refused above, so the ceiling has
    // to stay between the two.
    const auto grand = PlistBinaire::decode(partage(1, donnees(4'000'000)));
    EXPECT_EQ(grand.at("k").si<Tableau>()->front(), ValeurPlist(Octets(4'000'000, 0xAB)));
}

TEST(PlistBinaire, RefuseDEncoderUnTexteNonUTF8) {
    try {
        // 0xC3 opens a two-byte UTF-8 sequence that never ends here. It is a key of an inner
        // dictionary, so the encoder has to check keys as well as values, and below the root too.
        PlistBinaire::encode({{"ok", DictionnairePlist{{"\xC3", 1}}}});
        FAIL();
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e, ErreurAirPlay::messageIllisible("plist impossible à encoder : texte non UTF-8"));
    }
}

} // namespace
