// The XDG login item in a temporary configuration: the statuses it reads, what registering and
// unregistering leave, and the `Exec=` quoting.

#include "plateforme/DemarrageXdg.hpp"
#include "plateforme/EntreeBureau.hpp"
#include "plateforme/ErreurDemarrage.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/commun/TubeSansLecteur.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace AuralinPlateforme {
namespace {

namespace fs = std::filesystem;
using AuralinAirPlay::Tests::contenu;
using AuralinAirPlay::Tests::DossierTemporaire;
using AuralinTests::VariableEnvironnement;

// The errno of the request's refusal, or none when it succeeded.
template <typename Requete> std::optional<int> refus(Requete&& requete) {
    try {
        requete();
    } catch (const ErreurDemarrage& erreur) {
        return erreur.code();
    }
    return std::nullopt;
}

class DemarrageXdgTest : public testing::Test {
protected:
    fs::path utilisateur() const { return dossier_.chemin() / "config" / "autostart" / "auralin.desktop"; }
    fs::path systeme() const { return dossier_.chemin() / "xdg" / "autostart" / "auralin.desktop"; }
    static void pose(const fs::path& fichier, const std::string& texte) {
        fs::create_directories(fichier.parent_path());
        std::ofstream(fichier) << texte;
    }
    // What is left of ours after a request: the entry's text, or none.
    std::optional<std::string> entree() const { return contenu(utilisateur()); }

    DossierTemporaire dossier_;
    VariableEnvironnement config_{"XDG_CONFIG_HOME", (dossier_.chemin() / "config").string()};
    VariableEnvironnement dossiers_{"XDG_CONFIG_DIRS", (dossier_.chemin() / "xdg").string()};
    DemarrageXdg element_{"/opt/Auralin/bin/auralin"};
};

TEST_F(DemarrageXdgTest, inscritPuisRetireSonEntree) {
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    element_.retire(); // nothing to remove
    EXPECT_EQ(entree(), std::nullopt);

    element_.inscris();
    EXPECT_EQ(element_.statut(), StatutDemarrage::inscrit);
    const auto texte = entree().value_or("");
    EXPECT_EQ(valeurEntree(texte, "Exec"), "\"/opt/Auralin/bin/auralin\"");
    EXPECT_EQ(valeurEntree(texte, "Type"), "Application");
    element_.inscris(); // again: same entry
    EXPECT_EQ(entree(), texte);

    element_.retire();
    EXPECT_EQ(entree(), std::nullopt);
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
}

// The status is read from the files at every call: what the desktop's settings do shows at once.
TEST_F(DemarrageXdgTest, leStatutSuitLesReglagesDuBureau) {
    const struct {
        const char* ajout;
        StatutDemarrage statut;
    } cas[] = {
        {"", StatutDemarrage::inscrit},
        {"Hidden=true\n", StatutDemarrage::nonInscrit},
        {"X-GNOME-Autostart-enabled=false\n", StatutDemarrage::nonInscrit},
        {"X-GNOME-Autostart-enabled=true\n", StatutDemarrage::inscrit},
        {"[Desktop Action x]\nHidden=true\n", StatutDemarrage::inscrit}, // another group's key
    };
    element_.inscris();
    const auto notre = entree().value();
    for (const auto& c : cas) {
        pose(utilisateur(), notre + c.ajout);
        EXPECT_EQ(element_.statut(), c.statut) << c.ajout;
    }
    // Switched off, then wished again: ours is written anew, switched on.
    pose(utilisateur(), notre + "Hidden=true\n");
    element_.inscris();
    EXPECT_EQ(element_.statut(), StatutDemarrage::inscrit);
}

// An entry of the same name that we did not write is the user's: never changed, never counted as ours.
TEST_F(DemarrageXdgTest, uneEntreeEtrangereNEstJamaisTouchee) {
    const std::string etrangere = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/auralin --x\n";
    pose(utilisateur(), etrangere);
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    EXPECT_EQ(refus([&] { element_.inscris(); }), EEXIST);
    element_.retire();
    EXPECT_EQ(entree(), etrangere);
}

// A system-wide entry runs at login unless ours hides it: unregistering writes Hidden=true rather than
// removing ours, which would bring it back.
TEST_F(DemarrageXdgTest, uneEntreeSystemeEstMasqueeAuRetrait) {
    pose(systeme(), "[Desktop Entry]\nType=Application\nName=Auralin\nExec=/usr/bin/auralin\n");
    EXPECT_EQ(element_.statut(), StatutDemarrage::inscrit);
    element_.retire();
    EXPECT_EQ(valeurEntree(entree().value_or(""), "Hidden"), "true");
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    element_.inscris();
    EXPECT_EQ(valeurEntree(entree().value_or(""), "Hidden"), std::nullopt);
    EXPECT_EQ(element_.statut(), StatutDemarrage::inscrit);
    element_.retire();
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
}

// An entry that is a FIFO or a link is neither waited on, nor followed, nor replaced.
TEST_F(DemarrageXdgTest, uneEntreeQuiNEstPasUnFichierEstRefuseeSansAttendre) {
    AuralinTests::TubeSansLecteur tube(utilisateur());
    std::optional<int> inscription;
    std::optional<int> retrait;
    EXPECT_TRUE(tube.finitAvant([&] {
        EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
        inscription = refus([&] { element_.inscris(); });
        retrait = refus([&] { element_.retire(); });
    }));
    EXPECT_EQ(inscription, EISDIR);
    EXPECT_EQ(retrait, EISDIR);
    EXPECT_TRUE(fs::is_fifo(utilisateur()));

    fs::remove(utilisateur());
    const auto ailleurs = dossier_.chemin() / "ailleurs.desktop";
    pose(ailleurs,
         "[Desktop "
         "Entry]\nType=Application\nName=Auralin\nExec=/usr/bin/auralin\nX-Auralin-Inscription=true\n");
    fs::create_symlink(ailleurs, utilisateur());
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    EXPECT_EQ(refus([&] { element_.retire(); }), ELOOP);
    EXPECT_TRUE(fs::is_symlink(utilisateur()));
}

// Root writes through any permission: as root, the request runs in a child turned into user "nobody".
template <typename Requete> std::optional<int> refusSansPrivilege(Requete&& requete) {
    if (::geteuid() != 0) return refus(requete);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
        ::_exit(refus(requete).value_or(0));
    }
    int statut = 0;
    if (::waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) == 255) return -1;
    return WEXITSTATUS(statut) == 0 ? std::nullopt : std::optional<int>(WEXITSTATUS(statut));
}

TEST_F(DemarrageXdgTest, unDossierEnLectureSeuleDonneSonErrno) {
    const auto autostart = utilisateur().parent_path();
    fs::create_directories(autostart);
    for (const auto& dossier : {dossier_.chemin(), autostart.parent_path()})
        fs::permissions(dossier, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(autostart, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    EXPECT_EQ(refusSansPrivilege([&] { element_.inscris(); }), EACCES);
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    fs::permissions(autostart, fs::perms::owner_all);
}

TEST_F(DemarrageXdgTest, unFichierALaPlaceDuDossierDonneSonErrno) {
    pose(dossier_.chemin() / "config" / "autostart", "");
    EXPECT_EQ(element_.statut(), StatutDemarrage::nonInscrit);
    EXPECT_EQ(refus([&] { element_.inscris(); }), ENOTDIR);
}

TEST(EntreeBureauTest, argumentExecCiteEtEchappeSelonLesRegles) {
    const struct {
        const char* chemin;
        const char* valeur;
    } cas[] = {
        {"/usr/bin/auralin", R"("/usr/bin/auralin")"},
        {"/a b/c", R"("/a b/c")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a$HOME`id`", R"("/a\\$HOME\\`id\\`")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%u", R"("/100%%u")"}, // no field code can appear
        {"/l'app;&|*?#()<>~", R"("/l'app;&|*?#()<>~")"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(argumentExec(c.chemin), c.valeur) << c.chemin;
    EXPECT_EQ(argumentExec("/a\nExec=/bin/sh"), std::nullopt);
    EXPECT_EQ(argumentExec("/a\tb"), std::nullopt);
}

TEST_F(DemarrageXdgTest, unCheminQuiNePeutPasSEcrireEstRefuse) {
    for (const char* chemin : {"relatif/auralin", "/a\nHidden=true"}) {
        DemarrageXdg element{chemin};
        EXPECT_EQ(refus([&] { element.inscris(); }), EINVAL);
    }
    EXPECT_EQ(entree(), std::nullopt);
}

} // namespace
} // namespace AuralinPlateforme
