// Where a verified update may go: only over a copy the user owns, never over a file a package manager owns.

#include "app/shell/InstallationMiseAJour.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Genre = Auralin::CibleInstallation::Genre;

namespace {

// A file that can't be opened reads as an empty string, so a missing file shows up as a content
// mismatch in the comparisons below.
std::string contenu(const fs::path& fichier) {
    std::ifstream flux(fichier);
    return std::string(std::istreambuf_iterator<char>(flux), {});
}

} // namespace

TEST(InstallationMiseAJour, seuleUneCopieDeLUtilisateurHorsPaquetEstRemplacable) {
    AuralinTests::DossierTemporaire personnel;
    const auto local = personnel.chemin() / ".local" / "bin" / "auralin";
    const auto appImage = personnel.chemin() / "Applications" / "Auralin.AppImage";
    const auto ailleurs = personnel.chemin() / "bin" / "auralin";
    for (const auto& fichier : {local, appImage, ailleurs}) {
        fs::create_directories(fichier.parent_path());
        std::ofstream(fichier) << "programme";
    }
    std::set<fs::path> paquets;
    // Plays the package manager's answer. It holds the set by reference, so a path inserted later
    // changes what the same function says.
    const auto possede = [&](const fs::path& chemin) { return paquets.contains(chemin); };
    struct Cas {
        fs::path programme;
        std::optional<fs::path> appImage;
        Genre attendu;
        fs::path chemin;
    };
    // A program run from a mounted AppImage is replaced at the image's own path, not inside the
    // mount. The copy in ~/bin exists but lies outside ~/.local, so it is not replaceable. The
    // path with .. begins like one under ~/.local yet leads to that same ~/bin copy, which a plain
    // prefix comparison would miss. The last one is in the right folder but does not exist. In the
    // refused cases the path comes back as it was given.
    const std::vector<Cas> cas{
        {local, std::nullopt, Genre::copieUtilisateur, local},
        {"/tmp/.mount_Auralin/usr/bin/auralin", appImage, Genre::copieUtilisateur, appImage},
        {ailleurs, std::nullopt, Genre::autre, ailleurs},
        {personnel.chemin() / ".local" / ".." / "bin" / "auralin", std::nullopt, Genre::autre,
         personnel.chemin() / ".local" / ".." / "bin" / "auralin"},
        {personnel.chemin() / ".local" / "bin" / "absent", std::nullopt, Genre::autre,
         personnel.chemin() / ".local" / "bin" / "absent"},
    };
    for (const auto& [programme, image, attendu, chemin] : cas) {
        const auto cible = Auralin::cibleInstallation(programme, image, personnel.chemin(), possede);
        EXPECT_EQ(cible.genre, attendu) << programme;
        EXPECT_EQ(cible.chemin, chemin) << programme;
    }
    // A file that a package owns is never replaced, even under ~/.local.
    paquets.insert(local);
    // The same path was replaceable in the first case; only the package's ownership has changed,
    // so ownership wins over location.
    EXPECT_EQ(Auralin::cibleInstallation(local, std::nullopt, personnel.chemin(), possede).genre, Genre::paquet);
}

// Asks the real dpkg database, so it needs a system managed by dpkg, where /usr/bin/dpkg belongs
// to dpkg's own package.
TEST(InstallationMiseAJour, dpkgDitQuelsFichiersUnPaquetPossede) {
    AuralinTests::DossierTemporaire dossier;
    // The file really exists, so the negative answer below comes from no package owning it and not
    // from its absence.
    std::ofstream(dossier.chemin() / "auralin") << "programme";
    EXPECT_TRUE(Auralin::possedeParDpkg("/usr/bin/dpkg"));
    EXPECT_FALSE(Auralin::possedeParDpkg(dossier.chemin() / "auralin"));
}

TEST(InstallationMiseAJour, lArtefactRemplaceLaCopieOuAttendDansLeDepot) {
    AuralinTests::DossierTemporaire dossier;
    const auto programme = dossier.chemin() / "Auralin.AppImage";
    std::ofstream(programme) << "ancien";
    const std::string nouveau = "nouveau";
    // A view on the string above, which must stay alive and unchanged through both installations.
    const std::span<const std::uint8_t> octets(reinterpret_cast<const std::uint8_t*>(nouveau.data()), nouveau.size());

    const auto remplace = Auralin::installe(octets, {Genre::copieUtilisateur, programme}, dossier.chemin() / "depot",
                                            "Auralin-0.2.0.AppImage");
    EXPECT_TRUE(remplace.remplace);
    EXPECT_EQ(remplace.chemin, programme);
    EXPECT_EQ(contenu(programme), "nouveau");
    struct stat etat {};
    ::stat(programme.c_str(), &etat);
    // The mask drops the file type bits and keeps the permissions. The old copy, written through a
    // plain stream, was not executable: the 0700 comes from the installation, and without it the
    // new program could not be started.
    EXPECT_EQ(etat.st_mode & 0777, 0700u);

    // With a package's copy as the target, the result names the file left in the deposit folder
    // under the given name, and /usr/bin/auralin is not what gets written. The test never creates
    // that folder itself, so the installation has to.
    const auto laisse = Auralin::installe(octets, {Genre::paquet, "/usr/bin/auralin"}, dossier.chemin() / "depot",
                                          "Auralin-0.2.0.AppImage");
    EXPECT_FALSE(laisse.remplace);
    EXPECT_TRUE(laisse.paquet); // the user is told to install it with the package manager
    EXPECT_FALSE(remplace.paquet);
    EXPECT_EQ(laisse.chemin, dossier.chemin() / "depot" / "Auralin-0.2.0.AppImage");
    EXPECT_EQ(contenu(laisse.chemin), "nouveau");
}
