// The program as a process over a damaged or hostile home folder: a FIFO or a link to /dev/zero in the
// settings' place, settings nested far deeper than any the program writes, a FIFO in the autostart entry's
// place. Each start reaches "ready", says what it refused, and a SIGTERM ends it with status 0; nothing is
// waited on forever, and reading never grows without bound (the sanitizer's RSS cap would end the program
// first).

#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

using AuralinTests::ProgrammeLance;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

class FichiersHostiles : public testing::Test {
protected:
    // The program's surroundings without a sound server nor a session bus, its settings in `config_`.
    std::map<std::string, std::string> bureau() const {
        return {{"DISPLAY", xvfb_.affichage()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
                {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"},
                {"XDG_CONFIG_HOME", config_.chemin().string()},
                {"ASAN_OPTIONS", "detect_leaks=0:hard_rss_limit_mb=1500"}};
    }
    fs::path preferences() const { return config_.chemin() / "auralin" / "preferences.json"; }

    // Starts the program, waits for it to be ready, stops it with SIGTERM: its log.
    std::string demarrePuisArrete() {
        ProgrammeLance programme({}, bureau());
        EXPECT_TRUE(programme.attendsLigne("prête (")) << programme.texte();
        programme.signal(SIGTERM);
        EXPECT_EQ(programme.attendsFin(), 0) << programme.texte();
        return programme.texte();
    }

    AuralinTests::PairXvfb xvfb_;
    AuralinTests::DossierTemporaire config_;
};

} // namespace

TEST_F(FichiersHostiles, desReglagesQuiNeSontPasUnFichierNeSontNiAttendusNiLusNiRemplaces) {
    fs::create_directories(preferences().parent_path());
    struct Cas {
        std::function<void()> pose;
        std::string raison;
        fs::file_type type;
    };
    const std::vector<Cas> cas{
        {[&] { ::mkfifo(preferences().c_str(), 0600); }, "pas un fichier ordinaire", fs::file_type::fifo},
        {[&] { fs::create_symlink("/dev/zero", preferences()); }, "lien symbolique refusé",
         fs::file_type::symlink},
    };
    for (const auto& [pose, raison, type] : cas) {
        SCOPED_TRACE(raison);
        fs::remove(preferences());
        pose();
        EXPECT_THAT(demarrePuisArrete(),
                    HasSubstr("préférences : " + preferences().string() + " n'a pas pu être lu (" + raison +
                              ") : il n'est pas remplacé"));
        EXPECT_EQ(fs::symlink_status(preferences()).type(), type);
    }
}

TEST_F(FichiersHostiles, desReglagesImbriquesSansFinSontMisDeCote) {
    fs::create_directories(preferences().parent_path());
    const std::string imbrique = "{\"a\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    std::ofstream(preferences()) << imbrique;
    EXPECT_THAT(demarrePuisArrete(), HasSubstr(" est imbriqué sur plus de 16 niveaux : mis de côté sous "));
    std::ifstream aCote(preferences().string() + ".illisible");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aCote), {}), imbrique);
}

TEST_F(FichiersHostiles, uneEntreeDeDemarrageQuiEstUnTubeNeRetientPasLaSortie) {
    fs::create_directories(config_.chemin() / "autostart");
    ASSERT_EQ(::mkfifo((config_.chemin() / "autostart" / "auralin.desktop").c_str(), 0600), 0);
    const auto journal = demarrePuisArrete();
    EXPECT_THAT(journal, HasSubstr("=== Auralin quittée ==="));
}
