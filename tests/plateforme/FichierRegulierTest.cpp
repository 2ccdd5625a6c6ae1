// Reading a small file whole: what is read, and every kind of path that must be refused without blocking,
// without following a link and without reading past the cap.

#include "plateforme/FichierRegulier.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/commun/TubeSansLecteur.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace AuralinPlateforme {
namespace {

namespace fs = std::filesystem;
using AuralinAirPlay::Tests::DossierTemporaire;

// Gives each test a new folder holding a small file, an empty one, an oversized one, and links to
// a file, to a device and to a folder.
class FichierRegulierTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(racine() / "vrai");
        // The stream is a temporary, destroyed at the end of the statement, so the six bytes are
        // written and the file closed before a test reads it.
        std::ofstream(racine() / "vrai" / "cle") << "secret";
        { std::ofstream(racine() / "vide").flush(); }
        { std::ofstream(racine() / "creux").flush(); }
        fs::resize_file(racine() / "creux", 1u << 30); // sparse: a gibibyte on no disk
        fs::create_symlink(racine() / "vrai" / "cle", racine() / "lien");
        // The target is a device that never ends: the expected refusal is for the link itself, not
        // for what it leads to.
        fs::create_symlink("/dev/zero", racine() / "zero");
        fs::create_directory_symlink(racine() / "vrai", racine() / "dossierLie");
    }
    const fs::path& racine() const { return dossier_.chemin(); }

    DossierTemporaire dossier_;
};

TEST_F(FichierRegulierTest, litUnFichierOrdinaireEtRefuseToutLeReste) {
    // Opening a pipe for reading normally waits for a writer, so this is the path on which a
    // careless open would hang.
    AuralinTests::TubeSansLecteur tube(racine() / "tube");
    struct Cas {
        fs::path chemin;
        std::optional<std::string> contenu;
        // Means something only when contenu is empty; the rows that expect a content leave it at
        // {} and the loop does not compare it.
        RefusFichier refus;
    };
    // A path that goes on below an ordinary file, as cle/dessous does, counts as absent, like a
    // name that does not exist.
    const std::vector<Cas> cas{
        {racine() / "vrai" / "cle", "secret", {}},
        {racine() / "vide", "", {}},
        {racine() / "absent", std::nullopt, RefusFichier::absent},
        {racine() / "vrai" / "cle" / "dessous", std::nullopt, RefusFichier::absent},
        {racine() / "lien", std::nullopt, RefusFichier::lienSymbolique},
        {racine() / "zero", std::nullopt, RefusFichier::lienSymbolique},
        {tube.chemin(), std::nullopt, RefusFichier::pasFichierOrdinaire},
        {racine() / "vrai", std::nullopt, RefusFichier::pasFichierOrdinaire},
        {"/dev/zero", std::nullopt, RefusFichier::pasFichierOrdinaire},
        {racine() / "creux", std::nullopt, RefusFichier::tropGrand},
    };
    // No row passes through a linked folder, so both modes must give the same answers. This also
    // needs the temporary folder's own path to be free of links.
    for (const auto liens : {LiensRefuses::dernierElement, LiensRefuses::cheminEntier})
        for (const auto& [chemin, contenu, refus] : cas) {
            SCOPED_TRACE(chemin.string());
            FichierLu lu;
            EXPECT_TRUE(tube.finitAvant([&] { lu = litFichierRegulier(chemin, 1024, liens); }));
            EXPECT_EQ(lu.contenu, contenu);
            if (!contenu) {
                EXPECT_EQ(lu.refus, refus);
            }
        }
    // The reason carries the real size, 1u << 30 = 1073741824 bytes, although nothing near that
    // much may be read under a cap of 1024.
    const auto grand = litFichierRegulier(racine() / "creux", 1024);
    EXPECT_EQ(grand.raison(), "trop grand (1073741824 octets)");
    EXPECT_EQ(litFichierRegulier(racine() / "lien", 1024).raison(), "lien symbolique refusé");
    EXPECT_EQ(litFichierRegulier(racine() / "vrai", 1024).raison(), "pas un fichier ordinaire");
    EXPECT_EQ(litFichierRegulier(racine() / "vrai" / "cle", 6).contenu,
              "secret"); // the cap itself is allowed
    // One byte less than the six of "secret": the file is refused whole, not cut to the cap.
    EXPECT_EQ(litFichierRegulier(racine() / "vrai" / "cle", 5).refus, RefusFichier::tropGrand);
}

// A folder of the path may be a link only where the program's own files are read.
TEST_F(FichierRegulierTest, unDossierLieNeMeneAuFichierQuePourLesFichiersDuProgramme) {
    // The last element is an ordinary file and only the folder before it is a link, which is what
    // separates the default mode from cheminEntier.
    const auto parLeLien = racine() / "dossierLie" / "cle";
    EXPECT_EQ(litFichierRegulier(parLeLien, 1024).contenu, "secret");
    const auto refuse = litFichierRegulier(parLeLien, 1024, LiensRefuses::cheminEntier);
    EXPECT_EQ(refuse.contenu, std::nullopt);
    EXPECT_EQ(refuse.refus, RefusFichier::lienSymbolique);
    // Going up through ".." is no link, so the strict mode still accepts it.
    EXPECT_EQ(litFichierRegulier(racine() / "vrai" / ".." / "vrai" / "cle", 1024, LiensRefuses::cheminEntier)
                  .contenu,
              "secret");
}

// Where openat2 is refused, the walk from folder to folder refuses the same links.
TEST_F(FichierRegulierTest, laMarcheParEtapesRefuseChaqueLien) {
    // Gives the content and 0, or an empty string and the errno of the failed open, so one
    // comparison checks both.
    const auto lis = [](const fs::path& chemin) -> std::pair<std::string, int> {
        const int fd = interne::ouvreSansLienParEtapes(chemin);
        if (fd < 0) return {"", errno};
        char tampon[16] = {};
        const auto lus = ::read(fd, tampon, sizeof tampon);
        ::close(fd);
        // A failed read returns -1, which would become a huge length once cast; held at 0, it
        // gives an empty string with error 0, a pair that no expectation below accepts.
        return {std::string(tampon, static_cast<std::size_t>(std::max<ssize_t>(lus, 0))), 0};
    };
    EXPECT_EQ(lis(racine() / "vrai" / "cle"), std::make_pair(std::string("secret"), 0));
    EXPECT_EQ(lis(racine() / "vrai" / ".." / "vrai" / "cle"), std::make_pair(std::string("secret"), 0));
    // A link in the middle of the path and one at its end, on the next line, both give ELOOP,
    // while a missing folder gives ENOENT.
    EXPECT_EQ(lis(racine() / "dossierLie" / "cle"), std::make_pair(std::string(), ELOOP));
    EXPECT_EQ(lis(racine() / "lien"), std::make_pair(std::string(), ELOOP));
    EXPECT_EQ(lis(racine() / "absent" / "cle"), std::make_pair(std::string(), ENOENT));
}

} // namespace
} // namespace AuralinPlateforme
