#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/NomJournal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace AuralinAirPlay;

namespace {

// Points standard error at a temporary file for the life of the object.
class CaptureErreurStandard {
public:
    CaptureErreurStandard() : fichier_(std::tmpfile()), sauve_(::dup(STDERR_FILENO)) {
        ::dup2(::fileno(fichier_), STDERR_FILENO);
    }
    ~CaptureErreurStandard() {
        ::dup2(sauve_, STDERR_FILENO);
        ::close(sauve_);
        std::fclose(fichier_);
    }
    std::string texte() const {
        std::string texte;
        char tampon[512];
        const int fd = ::fileno(fichier_);
        for (off_t position = 0;;) {
            const auto n = ::pread(fd, tampon, sizeof tampon, position);
            if (n <= 0) return texte;
            texte.append(tampon, static_cast<std::size_t>(n));
            position += n;
        }
    }

private:
    std::FILE* fichier_;
    int sauve_;
};

// Restores the level whatever the test does with it.
class Niveau {
public:
    explicit Niveau(NiveauJournal niveau) : avant_(Journal::niveau()) { Journal::regleNiveau(niveau); }
    ~Niveau() { Journal::regleNiveau(avant_); }

private:
    NiveauJournal avant_;
};

// "%9.3f ": right-aligned in nine characters, three decimals, then a blank.
bool tempsBienForme(std::string_view temps) {
    const auto chiffres = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == t.npos;
    };
    const auto debut = temps.find_first_not_of(' ');
    return temps.size() == 10 && temps[5] == '.' && temps[9] == ' ' && debut < 5 &&
           chiffres(temps.substr(debut, 5 - debut)) && chiffres(temps.substr(6, 3));
}

// The records of a capture, each without its time field.
std::vector<std::string> sansTemps(const std::string& texte) {
    std::vector<std::string> lignes;
    for (std::size_t debut = 0; debut < texte.size();) {
        const auto fin = texte.find('\n', debut);
        const auto ligne = texte.substr(debut, fin - debut);
        EXPECT_TRUE(tempsBienForme(ligne.substr(0, 10))) << ligne;
        lignes.push_back(ligne.substr(10));
        debut = fin == std::string::npos ? texte.size() : fin + 1;
    }
    return lignes;
}

TEST(Journal, uneLigneParEnregistrementAvecTempsCategorieEtMessageMasque) {
    CaptureErreurStandard capture;
    Journal::info("rtsp", "vers aa:bb:cc:dd:ee:ff");
    Journal::erreur("groupe", [] { return std::string("x"); });
    Journal::info("a1:b2:c3:d4:e5:f6", "catégorie laissée telle quelle");
    EXPECT_EQ(sansTemps(capture.texte()), (std::vector<std::string>{
                                              "[rtsp] vers <adresse masquée>",
                                              "[groupe] erreur : x",
                                              "[a1:b2:c3:d4:e5:f6] catégorie laissée telle quelle",
                                          }));
}

// Text from a peer cannot split a record or forge one: control characters are written as escapes, once.
TEST(Journal, lesCaracteresDeControleSontEchappesUneFois) {
    CaptureErreurStandard capture;
    Journal::info("rtsp", "← RTSP/1.0 200 OK\n    0.000 [rtsp] forgé\r\tfin");
    Journal::info("rtsp", std::string("nul \0 échap \x1b[2J del \x7f c1 \u0085 ligne \u2028 déjà \\n", 49));
    EXPECT_EQ(sansTemps(capture.texte()),
              (std::vector<std::string>{
                  "[rtsp] ← RTSP/1.0 200 OK\\n    0.000 [rtsp] forgé\\r\\tfin",
                  "[rtsp] nul \\x00 échap \\x1B[2J del \\x7F c1 \\x85 ligne \\u2028 déjà \\n",
              }));
}

TEST(Journal, unEnregistrementSousLeNiveauNEstNiEcritNiConstruit) {
    struct Cas {
        NiveauJournal niveau;
        void (*ecris)(std::string_view, std::function<std::string()>&&);
        bool ecrit;
    };
    using Message = std::function<std::string()>;
    const auto detail = [](std::string_view c, Message&& m) { Journal::detail(c, std::move(m)); };
    const auto info = [](std::string_view c, Message&& m) { Journal::info(c, std::move(m)); };
    const auto erreur = [](std::string_view c, Message&& m) { Journal::erreur(c, std::move(m)); };
    const std::vector<Cas> cas{
        {NiveauJournal::normal, detail, false},     {NiveauJournal::normal, info, true},
        {NiveauJournal::normal, erreur, true},      {NiveauJournal::silencieux, info, false},
        {NiveauJournal::silencieux, erreur, false}, {NiveauJournal::detaille, detail, true},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(i);
        Niveau niveau(cas[i].niveau);
        CaptureErreurStandard capture;
        bool construit = false;
        cas[i].ecris("rtsp", [&] {
            construit = true;
            return std::string("message");
        });
        EXPECT_EQ(construit, cas[i].ecrit);
        EXPECT_EQ(capture.texte().empty(), !cas[i].ecrit);
    }
}

TEST(Journal, masqueLesAdressesMaterielles) {
    const std::vector<std::pair<std::string, std::string>> cas{
        {"aa:BB:cc:01:23:45", "<adresse masquée>"},
        {"01:23:45:67:89:ab:cd", "<adresse masquée>:cd"},
        {"AABBCCDDEEFF@Salon", "<adresse masquée>@Salon"},
        {"Salon-0123456789AB", "Salon-<adresse masquée>"},
        {"Salon-0123456789AB.local", "Salon-<adresse masquée>.local"},
        {"é-AABBCCDDEEFF", "é-<adresse masquée>"},
        // Twelve digits with neither an at sign after nor a hyphen before stay.
        {"0123456789AB", "0123456789AB"},
        // No word boundary: a word character touches the digits.
        {"x0123456789AB@Salon", "x0123456789AB@Salon"},
        {"_0123456789AB@Salon", "_0123456789AB@Salon"},
        {"Salon-0123456789ABC", "Salon-0123456789ABC"},
        {"Salon-0123456789ABé", "Salon-0123456789ABé"},
        // Combining marks are looked through, and no boundary falls before one.
        {" \u0301AABBCCDDEEFF@x", " \u0301<adresse masquée>@x"},
        {"Salon-0123456789AB\u0301", "Salon-0123456789AB\u0301"},
    };
    for (const auto& [texte, masque] : cas)
        EXPECT_EQ(Journal::masqueAdressesMaterielles(texte), masque) << texte;
}

TEST(Journal, masquesDeValeursEtClesSensibles) {
    EXPECT_EQ(Journal::masque(std::string_view("abc")), "<3 caractères masqués>");
    EXPECT_EQ(Journal::masque(std::string_view("é")), "<1 caractères masqués>");
    EXPECT_EQ(Journal::masque(std::string_view("e\u0301")), "<1 caractères masqués>");
    EXPECT_EQ(Journal::masque(std::string_view("")), "<0 caractères masqués>");
    const Octets quatre{1, 2, 3, 4};
    EXPECT_EQ(Journal::masque(OctetsVue(quatre)), "<4 octets masqués>");

    for (const auto* cle : {"DeviceID", "pk", "PK", "groupUUID"})
        EXPECT_TRUE(Journal::estSensible(cle)) << cle;
    for (const auto* cle : {"deviceid2", "model", ""})
        EXPECT_FALSE(Journal::estSensible(cle)) << cle;

    EXPECT_EQ(niveauJournalDepuisBrut(2), NiveauJournal::detaille);
    EXPECT_EQ(niveauJournalDepuisBrut(3), std::nullopt);
    EXPECT_EQ(niveauJournalDepuisBrut(-1), std::nullopt);
}

// A name holds at most 64 characters in a log line, its hardware addresses masked; a longer one says how long
// it was.
TEST(Journal, unNomLongEstCoupeAvecSaLongueur) {
    const std::string soixanteQuatre(64, 'a');
    std::string accents;
    for (int k = 0; k < 70; ++k)
        accents += "é";
    struct Cas {
        std::string nom;
        std::string journalise;
    };
    const std::vector<Cas> cas{
        {"Salon", "Salon"},
        {soixanteQuatre, soixanteQuatre},
        {std::string(65'536, 'a'), soixanteQuatre + "… (65536 octets)"},
        // Characters as people read them: "é" is two bytes and one character, never cut in half.
        {accents, accents.substr(0, 128) + "… (140 octets)"},
        // A cut inside a hardware address leaves none of its octets: the name is masked first.
        {std::string(50, 'a') + " 01:23:45:67:89:AB Salon", std::string(50, 'a') + " <adresse masq… (74 octets)"},
        {std::string(60, 'a') + "-0123456789AB", std::string(60, 'a') + "-<ad… (73 octets)"},
    };
    for (const auto& [nom, journalise] : cas)
        EXPECT_EQ(Journal::nomBorne(nom), journalise) << nom.size();
}

TEST(Journal, uneErreurStandardFermeeNArretePasLeProgramme) {
    const int sauve = ::dup(STDERR_FILENO);

    ::close(STDERR_FILENO);
    Journal::info("rtsp", "perdu");

    // A pipe whose reader has gone: the write raises SIGPIPE, which must neither kill nor stay pending.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    ::close(tube[0]);
    ::dup2(tube[1], STDERR_FILENO);
    ::close(tube[1]);
    Journal::info("rtsp", "perdu aussi");

    ::dup2(sauve, STDERR_FILENO);
    ::close(sauve);
    sigset_t enAttente;
    sigpending(&enAttente);
    EXPECT_EQ(sigismember(&enAttente, SIGPIPE), 0);

    CaptureErreurStandard capture;
    Journal::info("rtsp", "de nouveau");
    EXPECT_THAT(capture.texte(), testing::EndsWith("[rtsp] de nouveau\n"));
}

} // namespace
