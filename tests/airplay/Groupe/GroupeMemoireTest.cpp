/*
 * Checks the list of speakers and their members that is kept in a JSON file, both through the
 * object's answers and through the exact bytes on disk. Each test works in its own temporary
 * folder, writes a file by hand when it needs one, builds a memory on it, and runs the changes to
 * their end on a local loop. Several tests delete the file once it has been loaded, so that its
 * return shows that a write took place. Reading is all or nothing, and a failed write leaves the
 * change in memory.
 */
#include "airplay/Groupe/GroupeMemoire.hpp"

#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/commun/Boucle.hpp"

#include <asio/io_context.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using AuralinAirPlay::Tests::contenu;
namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

std::vector<IdentifiantEnceinte> ids(std::initializer_list<std::string> textes) {
    return {textes.begin(), textes.end()};
}

// The stream is a temporary, closed at the end of its statement, so the text is wholly in the file
// before a memory reads it. Binary mode keeps the bytes as given for the exact comparisons.
void ecris(const fs::path& fichier, const std::string& texte) {
    fs::create_directories(fichier.parent_path());
    std::ofstream(fichier, std::ios::binary) << texte;
}

mode_t droits(const fs::path& chemin) {
    struct stat etat {};
    EXPECT_EQ(::stat(chemin.c_str(), &etat), 0) << chemin;
    // The mask drops the file type and keeps the permission bits along with the setuid, setgid and
    // sticky ones, so an unexpected special bit fails the comparison too.
    return etat.st_mode & 07777;
}

class GroupeMemoireTest : public testing::Test {
protected:
    // Declared first because the two paths below are built from it, as members are initialized in
    // the order of their declaration.
    Tests::DossierTemporaire etat;
    fs::path dossier = etat.chemin() / "auralin";
    fs::path fichier = dossier / "dernieres-enceintes.json";
    asio::io_context io;

    void retiens(GroupeMemoire& memoire, const std::string& enceinte, std::vector<IdentifiantEnceinte> membres) {
        // The change is run to its end before returning; the tests read the file on the very next
        // line.
        execute(io, memoire.retiens(IdentifiantEnceinte(enceinte), std::move(membres)));
    }
    void oublie(GroupeMemoire& memoire, const std::string& enceinte) {
        execute(io, memoire.oublie(IdentifiantEnceinte(enceinte)));
    }
};

TEST_F(GroupeMemoireTest, sansFichierLaListeEstVideEtLePremierRetiensCreeDossierEtFichierPrives) {
    GroupeMemoire memoire(fichier);
    EXPECT_TRUE(memoire.identifiants().empty());
    EXPECT_TRUE(memoire.membres(IdentifiantEnceinte("A")).empty());
    // Building a memory and asking it for its content must leave the disk untouched; only the
    // first change creates the folder.
    EXPECT_FALSE(fs::exists(dossier));

    retiens(memoire, "AA:BB:CC:DD:EE:FF", ids({"11:22", "33:44"}));

    EXPECT_EQ(contenu(fichier), R"({"version":1,"enceintes":[{"id":"AA:BB:CC:DD:EE:FF","membres":["11:22","33:44"]}]})");
    EXPECT_EQ(droits(dossier), 0700u);
    EXPECT_EQ(droits(fichier), 0600u);
    EXPECT_EQ(memoire.membres(IdentifiantEnceinte("AA:BB:CC:DD:EE:FF")), ids({"11:22", "33:44"}));
    // Only the file: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);
}

TEST_F(GroupeMemoireTest, laLectureEstStricteEtUnFichierRefuseDonneUneListeVide) {
    struct Cas {
        const char* nom;
        std::string texte;
        std::vector<IdentifiantEnceinte> identifiants;
    };
    // The version has to be a whole number, whichever it is: 7 and 1.0 pass, 1.5 and "1" do not.
    // Unknown keys and key order don't matter. A single missing or mistyped field refuses the
    // whole file, even when an entry in it is well formed, as in the case without a version.
    const std::vector<Cas> cas{
        {"version quelconque", R"({"version":7,"enceintes":[{"id":"A","membres":[]}]})", ids({"A"})},
        {"clés en plus", R"({"x":0,"enceintes":[{"id":"A","membres":["B"],"y":1}],"version":1})", ids({"A"})},
        {"version 1.0", R"({"version":1.0,"enceintes":[{"id":"A","membres":[]}]})", ids({"A"})},
        {"sans version", R"({"enceintes":[{"id":"A","membres":[]}]})", {}},
        {"version en texte", R"({"version":"1","enceintes":[]})", {}},
        {"version 1.5", R"({"version":1.5,"enceintes":[{"id":"A","membres":[]}]})", {}},
        {"sans enceintes", R"({"version":1})", {}},
        {"entrée sans membres", R"({"version":1,"enceintes":[{"id":"A"}]})", {}},
        {"entrée sans id", R"({"version":1,"enceintes":[{"membres":[]}]})", {}},
        {"membre non texte", R"({"version":1,"enceintes":[{"id":"A","membres":[3]}]})", {}},
        {"enceintes non tableau", R"({"version":1,"enceintes":{}})", {}},
        {"tableau au sommet", R"([1])", {}},
        {"coupé", R"({"version":1,"enceintes":[{"id":"A","memb)", {}},
        {"UTF-8 invalide", "{\"version\":1,\"enceintes\":[{\"id\":\"\xff\",\"membres\":[]}]}", {}},
        {"vide", "", {}},
    };
    for (const auto& c : cas) {
        ecris(fichier, c.texte);
        EXPECT_EQ(GroupeMemoire(fichier).identifiants(), c.identifiants) << c.nom;
        // Reading never writes.
        EXPECT_EQ(contenu(fichier), c.texte) << c.nom;
    }
}

TEST_F(GroupeMemoireTest, unDossierALaPlaceDuFichierSeLitCommeUneListeVide) {
    // Creates a folder at the path of the file itself, so that the path exists but can't be read
    // as a file.
    fs::create_directories(fichier);
    EXPECT_TRUE(GroupeMemoire(fichier).identifiants().empty());
}

TEST_F(GroupeMemoireTest, retiensRemplaceSurPlaceOuAjouteEtEcritMemeSansChangement) {
    ecris(fichier, R"({"version":1,"enceintes":[{"id":"A","membres":["a"]},{"id":"B","membres":[]}]})");
    GroupeMemoire memoire(fichier);

    retiens(memoire, "A", ids({"x", "y"}));
    retiens(memoire, "C", {});
    // A keeps its first place although its members changed, and the unknown C goes to the end.
    EXPECT_EQ(memoire.identifiants(), ids({"A", "B", "C"}));
    EXPECT_EQ(memoire.membres(IdentifiantEnceinte("A")), ids({"x", "y"}));
    EXPECT_EQ(contenu(fichier), R"({"version":1,"enceintes":[{"id":"A","membres":["x","y"]},)"
                                R"({"id":"B","membres":[]},{"id":"C","membres":[]}]})");

    // C is already in the list with no members, so the call changes nothing in memory; only a
    // write made regardless can bring the file back.
    fs::remove(fichier);
    retiens(memoire, "C", {});
    EXPECT_TRUE(fs::exists(fichier));
}

TEST_F(GroupeMemoireTest, oublieNEcritQueLorsquUneEntreeEstRetiree) {
    ecris(fichier, R"({"version":1,"enceintes":[{"id":"A","membres":[]},{"id":"B","membres":["b"]}]})");
    GroupeMemoire memoire(fichier);
    // The entries are already in memory; with the file gone, its presence alone tells whether a
    // call wrote.
    fs::remove(fichier);

    oublie(memoire, "Z");
    EXPECT_FALSE(fs::exists(fichier));

    oublie(memoire, "A");
    EXPECT_EQ(contenu(fichier), R"({"version":1,"enceintes":[{"id":"B","membres":["b"]}]})");
    EXPECT_EQ(memoire.identifiants(), ids({"B"}));
}

TEST_F(GroupeMemoireTest, desEntreesEnDoubleLuesSontMisesAJourParLaPremiereEtOublieesEnsemble) {
    // A stands twice, with different members. The duplicates are kept on reading, and lookups and
    // updates go to the first, so the list stays A, B, A after the update; forgetting A takes out
    // both at once, leaving B alone.
    ecris(fichier, R"({"version":1,"enceintes":[{"id":"A","membres":["1"]},{"id":"B","membres":[]},)"
                   R"({"id":"A","membres":["2"]}]})");
    GroupeMemoire memoire(fichier);
    EXPECT_EQ(memoire.membres(IdentifiantEnceinte("A")), ids({"1"}));

    retiens(memoire, "A", ids({"3"}));
    EXPECT_EQ(memoire.membres(IdentifiantEnceinte("A")), ids({"3"}));
    EXPECT_EQ(memoire.identifiants(), ids({"A", "B", "A"}));

    oublie(memoire, "A");
    EXPECT_EQ(contenu(fichier), R"({"version":1,"enceintes":[{"id":"B","membres":[]}]})");
}

TEST_F(GroupeMemoireTest, unEchecDEcritureEstJournaliseEtLaListeGardeLeChangement) {
    struct Cas {
        const char* nom;
        // The way each obstacle is set up; the lambdas capture nothing, which is what lets them
        // convert to plain function pointers.
        void (*prepare)(const fs::path& dossier, const fs::path& fichier);
        // Name of the system call that is to fail, as the log gives it.
        const char* cause;
    };
    const Cas cas[]{
        {"un fichier à la place du dossier", [](const fs::path& d, const fs::path&) { ecris(d, "x"); },
         "mkdir"},
        {"un dossier à la place du fichier", [](const fs::path&, const fs::path& f) { fs::create_directories(f); },
         "rename"},
    };
    for (const auto& c : cas) {
        // The first case leaves a plain file where the folder should be, so whatever stands there
        // has to go before the next obstacle is set up.
        fs::remove_all(dossier);
        c.prepare(dossier, fichier);
        GroupeMemoire memoire(fichier);

        testing::internal::CaptureStderr();
        retiens(memoire, "A", ids({"B"}));
        const std::string journal = testing::internal::GetCapturedStderr();

        // The match stops at the space after the call's name, leaving out the rest of the message.
        EXPECT_THAT(journal, HasSubstr("[groupe] erreur : dernières enceintes non écrites (1) : " +
                                       std::string(c.cause) + " "))
            << c.nom;
        // The failure is only logged: the call doesn't throw, and memory keeps the new members
        // although the disk doesn't have them.
        EXPECT_EQ(memoire.membres(IdentifiantEnceinte("A")), ids({"B"})) << c.nom;
    }
    // Nothing left behind by the failed rename: the folder holds only what stood in the file's place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);
}

TEST_F(GroupeMemoireTest, leFichierParDefautSuitXdgStateHomeSinonLeDossierPersonnel) {
    // Copies the value, since the pointer from getenv may no longer hold once the variable is set
    // again. An unset variable is told apart from an empty one.
    const auto sauve = [](const char* nom) -> std::optional<std::string> {
        const char* valeur = std::getenv(nom);
        return valeur ? std::optional<std::string>(valeur) : std::nullopt;
    };
    // A variable that was absent is removed again rather than set to an empty text.
    const auto remets = [](const char* nom, const std::optional<std::string>& valeur) {
        valeur ? ::setenv(nom, valeur->c_str(), 1) : ::unsetenv(nom);
    };
    const auto etatAvant = sauve("XDG_STATE_HOME");
    const auto personnelAvant = sauve("HOME");
    ::setenv("HOME", "/maison/moi", 1);

    ::setenv("XDG_STATE_HOME", "/etat", 1);
    EXPECT_EQ(GroupeMemoire::fichierParDefaut(), "/etat/auralin/dernieres-enceintes.json");
    ::setenv("XDG_STATE_HOME", "relatif", 1);
    // A relative XDG_STATE_HOME counts as if it were unset, and the path falls back to the one
    // under HOME.
    EXPECT_EQ(GroupeMemoire::fichierParDefaut(), "/maison/moi/.local/state/auralin/dernieres-enceintes.json");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(GroupeMemoire::fichierParDefaut(), "/maison/moi/.local/state/auralin/dernieres-enceintes.json");

    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The checks above are EXPECT and not ASSERT, so a failed one still gets here.
    remets("XDG_STATE_HOME", etatAvant);
    remets("HOME", personnelAvant);
}

} // namespace
