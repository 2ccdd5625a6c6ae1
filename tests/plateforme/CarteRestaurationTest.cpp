// The file that says where captured streams go back: read as written, private, and a damaged one ignored.

#include "plateforme/CarteRestauration.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace AuralinPlateforme;

namespace {

// Points XDG_STATE_HOME at a fresh folder for each test, so chemin() resolves there and not in the
// user's own state.
class CarteRestaurationTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
        char modele[] = "/tmp/auralin-carte.XXXXXX";
        dossier_ = ::mkdtemp(modele);
        ::setenv("XDG_STATE_HOME", dossier_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(dossier_);
    }
    std::filesystem::path dossier_;
};

TEST_F(CarteRestaurationTest, RelueCommeEcriteDansUnFichierPrive) {
    const auto fichier = CarteRestauration::chemin("123-abc");
    EXPECT_EQ(fichier, dossier_ / "auralin" / "capture-123-abc.json");
    const CarteRestauration carte{{{0x20000001, "other", false, "spotify"}, {4, "", true, ""}}};
    carte.ecris(fichier);
    EXPECT_EQ(CarteRestauration::lis(fichier), carte);
    struct stat etat {};
    ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(etat.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(fichier.parent_path().c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u);
    CarteRestauration::efface(fichier);
    EXPECT_FALSE(CarteRestauration::lis(fichier));
}

TEST_F(CarteRestaurationTest, UnFichierAbimeNEstPasCru) {
    const auto fichier = CarteRestauration::chemin("1-x");
    std::filesystem::create_directories(fichier.parent_path());
    // In order: no text, cut JSON, a root that is not an object, "flux" not an array, an entry not
    // an object, numbers just outside 32 unsigned bits (-1, and 4294967296 where the largest is
    // 4294967295), a number for "puits", and "parDefaut" missing.
    for (const char* texte : {"", "{", "[]", R"({"flux":{}})", R"({"flux":[1]})",
                              R"({"flux":[{"flux":-1,"puits":"a","parDefaut":true,"identite":""}]})",
                              R"({"flux":[{"flux":4294967296,"puits":"a","parDefaut":true,"identite":""}]})",
                              R"({"flux":[{"flux":1,"puits":2,"parDefaut":true,"identite":""}]})",
                              R"({"flux":[{"flux":1,"puits":"a","identite":""}]})"}) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // lis() opens the file.
        std::ofstream(fichier, std::ios::trunc) << texte;
        EXPECT_FALSE(CarteRestauration::lis(fichier)) << texte;
    }
}

// Another program may leave a FIFO where the map goes: reading it must neither wait for a writer nor trust it.
TEST_F(CarteRestaurationTest, UneFifoALaPlaceDeLaCarteNEstPasAttendue) {
    const auto fichier = CarteRestauration::chemin("2-y");
    std::filesystem::create_directories(fichier.parent_path());
    // Mode 0600 lets the owner read it, so the refusal cannot come from permissions.
    ASSERT_EQ(::mkfifo(fichier.c_str(), 0600), 0);
    EXPECT_FALSE(CarteRestauration::lis(fichier));
}

} // namespace
