/*
 * Exercises the stored settings against a real file in a private configuration folder: what is
 * read at opening, what is refused or set aside, and when and on which thread the file is written.
 * Time is virtual, but writes run on a real background pool, so the tests wait for them before
 * looking at the disk. Writes are counted through the kernel's rename events, and the pool can be
 * held back to fix the order of steps. Each test opens the settings, changes them, waits for the
 * writes, then compares the file, the log and often a second opening.
 */
#include "app/Etat/Preferences.hpp"

#include "fondation/FileGlobale.hpp"
#include "tests/commun/TempsVirtuel.hpp"
#include "tests/commun/TubeSansLecteur.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinAirPlay::IdentifiantEnceinte;
using nlohmann::json;

namespace {

// Reads the raw bytes. A file that cannot be opened gives an empty text, on which `document()`
// then throws.
std::string lis(const std::filesystem::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    std::stringstream contenu;
    contenu << fichier.rdbuf();
    return contenu.str();
}

// Keeps the permission, set-id and sticky bits and drops the file type. If stat fails, the zeroed
// structure gives 0.
mode_t mode(const std::filesystem::path& chemin) {
    struct stat etat {};
    ::stat(chemin.c_str(), &etat);
    return etat.st_mode & 07777;
}

// The files renamed into a folder: one per atomic write of the settings, seen by the kernel, not by our code.
class Renommages {
public:
    // The folder must exist already, since a watch cannot be put on a missing path; the tests
    // create it first. The descriptor does not block, so `lis` can drain it and return.
    explicit Renommages(const std::filesystem::path& dossier)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, dossier.c_str(), IN_MOVED_TO);
    }
    ~Renommages() { ::close(fd_); }

    // The renames onto preferences.json since the last call (those taken by `attendsUn` aside).
    int nombre() {
        lis();
        // Hands over the count and starts again from 0, so each call covers only what came since
        // the previous one.
        return std::exchange(vus_, 0);
    }

    // Blocks the calling thread until one more rename; false after `borne`, which only keeps a fault from
    // hanging the run.
    bool attendsUn(std::chrono::seconds borne = 60s) {
        // Real time, not the tests' virtual time: the write awaited here comes from a real thread.
        const auto fin = std::chrono::steady_clock::now() + borne;
        // Reads before it waits, so a rename already queued is seen at once. The time left is
        // worked out afresh on each turn, so events for other files do not extend the limit.
        for (lis(); vus_ == 0; lis()) {
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                fin - std::chrono::steady_clock::now());
            pollfd attente{.fd = fd_, .events = POLLIN, .revents = 0};
            if (reste.count() <= 0 || ::poll(&attente, 1, static_cast<int>(reste.count())) == 0) return false;
        }
        // Takes a single rename; any others read with it stay counted for `nombre()`.
        --vus_;
        return true;
    }

private:
    void lis() {
        // The buffer is read through inotify_event pointers and so needs that type's alignment.
        alignas(inotify_event) char tampon[4096];
        // One read can return several events. The loop ends when the queue is empty, where the
        // non-blocking read returns -1.
        for (ssize_t lus; (lus = ::read(fd_, tampon, sizeof tampon)) > 0;) {
            for (char* p = tampon; p < tampon + lus;) {
                const auto* evenement = reinterpret_cast<const inotify_event*>(p);
                // Only the final name counts: a file set aside under another name is not a write
                // of the settings.
                if (evenement->len > 0 && std::string(evenement->name) == "preferences.json") ++vus_;
                // Events vary in size: len covers the name and its padding, so the next event
                // starts after both parts.
                p += sizeof(inotify_event) + evenement->len;
            }
        }
    }

    int fd_;
    int vus_ = 0;
};

// Holds the background pool that the settings are written on: a write handed to it waits behind more jobs
// than the pool has threads, each blocked until `libere()`.
class ReserveRetenue {
public:
    ReserveRetenue() {
        // Each job holds its own copy of the shared future, so it can still wait on it or finish
        // after this object is gone.
        for (int i = 0; i < 64; ++i)
            asio::post(reserveDe(FileGlobale::utilitaire), [porte = porte_] { porte.wait(); });
    }
    // Opens the gate even when a test stops early; otherwise the pool's threads would stay blocked
    // for the following tests.
    ~ReserveRetenue() { libere(); }
    ReserveRetenue(const ReserveRetenue&) = delete;
    ReserveRetenue& operator=(const ReserveRetenue&) = delete;

    void libere() {
        // A promise accepts one value and throws on a second, and the destructor calls this again
        // after a test has already done so.
        if (!liberee_) ouverture_.set_value();
        liberee_ = true;
    }

private:
    // Must be declared before `porte_`, which is initialised from it.
    std::promise<void> ouverture_;
    std::shared_future<void> porte_ = ouverture_.get_future().share();
    bool liberee_ = false;
};

// Preferences in a private XDG_CONFIG_HOME, on virtual time.
class PreferencesFichier : public testing::Test {
protected:
    void SetUp() override {
        // Kept so that `TearDown` can tell a variable that was set from one that was absent, and
        // restore either state.
        if (const char* avant = std::getenv("XDG_CONFIG_HOME")) avant_ = avant;
        // The process number and the test's name keep runs side by side out of each other's
        // folder.
        racine_ = std::filesystem::temp_directory_path() /
                  ("auralin-preferences-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(racine_);
        std::filesystem::create_directories(racine_);
        ::setenv("XDG_CONFIG_HOME", racine_.c_str(), 1);
    }
    void TearDown() override {
        if (avant_)
            ::setenv("XDG_CONFIG_HOME", avant_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(racine_);
    }

    std::filesystem::path dossier() const { return racine_ / "auralin"; }
    std::filesystem::path fichier() const { return dossier() / "preferences.json"; }

    // Writes straight to the final name, as a file found at start would be; no rename takes place.
    void depose(const std::string& texte) {
        std::filesystem::create_directories(dossier());
        std::ofstream(fichier(), std::ios::binary) << texte;
    }
    void deposePieces(const json& pieces, json autres = json::object()) {
        // The rooms are stored as JSON text inside a string member, not as a nested object, hence
        // one dump for them and another for the document. `piecesDuFichier` parses twice for the
        // same reason.
        autres["piecesRetenues"] = pieces.dump();
        depose(autres.dump());
    }

    json document() const { return json::parse(lis(fichier())); }
    json piecesDuFichier() const { return json::parse(document().at("piecesRetenues").get<std::string>()); }

    // Every call reads the file again into a new object, while the log lines of all of them gather
    // in `journal_`.
    std::shared_ptr<Preferences> ouvre() {
        return Preferences::utilisateur(temps_.executeur(),
                                        [this](const std::string& ligne) { journal_.push_back(ligne); });
    }

    // Runs the main executor until the writes asked so far are back from the pool.
    void attendsEcritures(Preferences& preferences) { temps_.execute(preferences.attendsEcritures()); }
    // Also asks for whatever still waits for its grouped write, instead of letting the second run
    // out.
    void ecrisEnAttente(Preferences& preferences) { temps_.execute(preferences.ecrisEnAttente()); }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::vector<std::string> journal_;
    Suivi suivi_;

private:
    std::filesystem::path racine_;
    std::optional<std::string> avant_;
};

const IdentifiantEnceinte salon("SALON");
const IdentifiantEnceinte cuisine("CUISINE");

// The date is fixed, so two calls with the same arguments give equal records. Its quarter of a
// second checks that fractions survive the file.
PieceRetenue pieceRetenue(std::string nom, bool allumee, std::optional<double> volume = std::nullopt) {
    return PieceRetenue{.nom = std::move(nom),
                        .volume = volume,
                        .allumee = allumee,
                        .genre = GenrePiece::homePod,
                        .vueLe = DateCalendrier{787'000'000.25}};
}

TEST_F(PreferencesFichier, AllerRetourDansUnFichierPrive) {
    {
        auto preferences = ouvre();
        EXPECT_FALSE(std::filesystem::exists(dossier())) << "rien n'est écrit à la création";
        EXPECT_FALSE(preferences->touchesVolume());
        EXPECT_EQ(preferences->ouvertureAppliquee(), std::nullopt);
        EXPECT_TRUE(preferences->pieces().empty());

        preferences->regleOuvertureAuDemarrage(true);
        preferences->noteOuvertureAppliquee(false);
        preferences->regleReprendDernieresPieces(true);
        preferences->regleTouchesVolume(true);
        preferences->regleSource("com.spotify.client");
        preferences->noteCaptureAccordee();
        // The last argument says whether the write may be grouped: false asks for it at once, true
        // lets it wait for others.
        preferences->enregistre(pieceRetenue("Salon", true, 0.5), salon, false);
        // No volume and no kind, and a date before the reference instant: the absent values and
        // the negative number must both come back.
        preferences->enregistre(PieceRetenue{.nom = "Cuisine", .vueLe = DateCalendrier{-3.5}}, cuisine,
                                false);
        attendsEcritures(*preferences);
    }
    // Only the owner may enter the folder or read the file.
    EXPECT_EQ(mode(dossier()), 0700u);
    EXPECT_EQ(mode(fichier()), 0600u);
    const auto stocke = document();
    // False is stored, not left out: a value never noted reads back as nothing, which is a
    // different answer.
    EXPECT_EQ(stocke.at("ouvertureAuDemarrageAppliquee"), false);
    EXPECT_EQ(stocke.at("source"), "com.spotify.client");
    EXPECT_TRUE(stocke.at("piecesRetenues").is_string());
    // Absent optional values are left out of the record, not written as null.
    EXPECT_EQ(piecesDuFichier().at("CUISINE"),
              (json{{"nom", "Cuisine"}, {"allumee", false}, {"vueLe", -3.5}}));

    auto relues = ouvre();
    EXPECT_TRUE(relues->ouvertureAuDemarrage());
    EXPECT_EQ(relues->ouvertureAppliquee(), false);
    EXPECT_TRUE(relues->reprendDernieresPieces());
    EXPECT_TRUE(relues->touchesVolume());
    EXPECT_EQ(relues->source(), "com.spotify.client");
    EXPECT_TRUE(relues->captureAccordee());
    EXPECT_EQ(relues->pieces(),
              (PiecesRetenues{{"SALON", pieceRetenue("Salon", true, 0.5)},
                              {"CUISINE", {.nom = "Cuisine", .vueLe = DateCalendrier{-3.5}}}}));
    EXPECT_EQ(relues->volumeDe(salon), 0.5);
    EXPECT_EQ(relues->nomDe(cuisine), "Cuisine");
    EXPECT_EQ(relues->genreDe(cuisine), std::nullopt);
    EXPECT_EQ(relues->nomDe(IdentifiantEnceinte("AUTRE")), std::nullopt);

    relues->regleSource(std::nullopt);
    attendsEcritures(*relues);
    // Unsetting the source removes the member altogether.
    EXPECT_FALSE(document().contains("source"));
    EXPECT_TRUE(journal_.empty());
}

TEST_F(PreferencesFichier, LectureStricteNiveauxRamenesEtMembresInconnusGardes) {
    // Levels outside the range are brought back, 1.7 to 1 and -0.2 to 0, and the integer 1 is
    // accepted as a level. Null counts as absent. An unknown member such as B's does not make its
    // room unreadable.
    deposePieces(
        {{"A", {{"nom", "A"}, {"allumee", true}, {"volume", 1.7}, {"vueLe", 1}}},
         {"B", {{"nom", "B"}, {"allumee", false}, {"volume", -0.2}, {"vueLe", 1}, {"autre", 3}}},
         {"C", {{"nom", "C"}, {"allumee", false}, {"volume", 1}, {"vueLe", 1}}},
         {"D", {{"nom", "D"}, {"allumee", false}, {"volume", nullptr}, {"genre", nullptr}, {"vueLe", 1}}},
         {"E", {{"nom", "E"}, {"allumee", false}, {"genre", "appleTV"}, {"vueLe", 1}}}},
        {{"touchesVolume", 1},
         {"reprendDernieresPieces", "true"},
         {"ouvertureAuDemarrage", true},
         {"ouvertureAuDemarrageAppliquee", "oui"},
         {"source", 42},
         {"captureAccordee", nullptr},
         {"reglageDUnAutreTemps", {1, 2}}});
    const auto avant = lis(fichier());
    auto preferences = ouvre();
    // A value of the wrong type is not converted: the number 1 and the text "true" both leave
    // their setting at false, and the others fall back to their defaults without harming the valid
    // one beside them.
    EXPECT_FALSE(preferences->touchesVolume());
    EXPECT_FALSE(preferences->reprendDernieresPieces());
    EXPECT_TRUE(preferences->ouvertureAuDemarrage());
    EXPECT_EQ(preferences->ouvertureAppliquee(), std::nullopt);
    EXPECT_EQ(preferences->source(), std::nullopt);
    EXPECT_FALSE(preferences->captureAccordee());
    const auto& pieces = preferences->pieces();
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces.at("A").volume, 1.0);
    EXPECT_EQ(pieces.at("B").volume, 0.0);
    EXPECT_EQ(pieces.at("C").volume, 1.0);
    EXPECT_EQ(pieces.at("D").volume, std::nullopt);
    EXPECT_EQ(pieces.at("D").genre, std::nullopt);
    EXPECT_EQ(pieces.at("E").genre, GenrePiece::appleTV);
    EXPECT_EQ(pieces.at("A").vueLe, DateCalendrier{1});
    attendsEcritures(*preferences);
    // Bringing A's level back from 1.7 to 1 in memory is no reason to write either.
    EXPECT_EQ(lis(fichier()), avant) << "toutes les pièces ont leur date : rien n'est réécrit";

    // A write keeps the members it does not know, and those it could not read, as they were.
    preferences->regleTouchesVolume(true);
    attendsEcritures(*preferences);
    EXPECT_EQ(document().at("reglageDUnAutreTemps"), json({1, 2}));
    // The source was read as none, but it was not changed here, so the write leaves the stored 42
    // alone.
    EXPECT_EQ(document().at("source"), 42);
}

TEST_F(PreferencesFichier, UnePieceSansDateEstDateeEtReecriteAussitot) {
    deposePieces(
        {{"A", {{"nom", "A"}, {"allumee", true}}}, {"B", {{"nom", "B"}, {"allumee", false}, {"vueLe", 5}}}});
    // The missing date is taken from the real clock during opening, so it is checked between two
    // readings of that clock.
    const auto avant = DateCalendrier::maintenant();
    auto preferences = ouvre();
    const auto apres = DateCalendrier::maintenant();
    const auto vueLe = preferences->pieces().at("A").vueLe;
    ASSERT_TRUE(vueLe);
    EXPECT_GE(*vueLe, avant);
    EXPECT_LE(*vueLe, apres);
    EXPECT_EQ(preferences->pieces().at("B").vueLe, DateCalendrier{5});
    attendsEcritures(*preferences);
    // No setting was changed: the opening itself asked for this write. Otherwise the room would
    // get a newer date at each start.
    EXPECT_EQ(piecesDuFichier().at("A").at("vueLe").get<double>(), vueLe->secondesDepuisReference);
}

TEST_F(PreferencesFichier, UnFichierCorrompuEstMisDeCoteEtLesReglagesRepartentDesDefauts) {
    // The outer object is never closed, so the whole file is refused: the readable touchesVolume
    // before the cut is not used.
    const std::string corrompu = "{\"touchesVolume\": true, \"piecesRetenues\": \"{\\\"A\\\"";
    depose(corrompu);
    auto preferences = ouvre();
    EXPECT_FALSE(preferences->touchesVolume());
    EXPECT_TRUE(preferences->pieces().empty());
    EXPECT_FALSE(std::filesystem::exists(fichier()));
    // The damaged bytes are moved as they were, so nothing in them is lost.
    EXPECT_EQ(lis(dossier() / "preferences.json.illisible"), corrompu);
    ASSERT_EQ(journal_.size(), 1u);
    EXPECT_NE(journal_[0].find("mis de côté sous " + (dossier() / "preferences.json.illisible").string()),
              std::string::npos)
        << journal_[0];

    preferences->regleTouchesVolume(true);
    attendsEcritures(*preferences);
    EXPECT_EQ(document().at("touchesVolume"), true);

    // Another one later takes its place: a file damaged at every start never fills the folder.
    depose("[1, 2]");
    ouvre();
    EXPECT_EQ(lis(dossier() / "preferences.json.illisible"), "[1, 2]");
    // One entry is left: the new damaged file has replaced the older copy, and no settings file
    // has been written yet.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier()), {}), 1);
}

// Too deep to be settings (every later copy, comparison and write would recurse as deep), or too large: set
// aside before anything is built from it, as a damaged file would be. Within the retained rooms' text too.
TEST_F(PreferencesFichier, UnFichierTropProfondOuTropGrandEstMisDeCote) {
    // Gives that many arrays, one inside the other, around a single number.
    const auto imbrique = [](std::size_t profondeur) {
        return std::string(profondeur, '[') + "1" + std::string(profondeur, ']');
    };
    struct Cas {
        std::string texte;
        std::string raison;
    };
    // The outer object counts: 16 arrays inside it make 17 levels, one too many. The last text has
    // 1048576 letters plus the 9 characters around them, 1048585 bytes in all.
    const std::vector<Cas> cas{
        {"{\"a\": " + imbrique(200'000) + "}", " est imbriqué sur plus de 16 niveaux : mis de côté sous "},
        {"{\"a\": " + imbrique(16) + "}", " est imbriqué sur plus de 16 niveaux : mis de côté sous "},
        {"{\"a\": \"" + std::string(1024 * 1024, 'x') + "\"}", " est trop grand (1048585 octets) : mis de côté sous "},
    };
    for (const auto& [texte, raison] : cas) {
        SCOPED_TRACE(raison);
        // The log is shared by the cases, and the count of one line below holds only if it starts
        // empty.
        journal_.clear();
        depose(texte);
        auto preferences = ouvre();
        EXPECT_FALSE(std::filesystem::exists(fichier()));
        EXPECT_EQ(lis(dossier() / "preferences.json.illisible"), texte);
        ASSERT_EQ(journal_.size(), 1u);
        EXPECT_NE(journal_[0].find(fichier().string() + raison), std::string::npos) << journal_[0].substr(0, 300);
        preferences->regleTouchesVolume(true);
        attendsEcritures(*preferences);
        // Once the refused file has been moved, its place is free and a new one is written as
        // usual.
        EXPECT_EQ(document().at("touchesVolume"), true);
    }

    // The deepest the settings may be is read: 16 arrays and objects, the outer one counted.
    journal_.clear();
    depose("{\"touchesVolume\": true, \"a\": " + imbrique(15) + "}");
    EXPECT_TRUE(ouvre()->touchesVolume());
    EXPECT_TRUE(journal_.empty());

    // The retained rooms' own text nested too deep is kept aside as it stands, the other settings read.
    journal_.clear();
    // To the outer document this is one long string, so its own nesting stays within the limit;
    // the depth shows only when the rooms' text is parsed.
    const auto pieces = "{\"A\": " + imbrique(100'000) + "}";
    depose(json{{"touchesVolume", true}, {"piecesRetenues", pieces}}.dump());
    auto preferences = ouvre();
    EXPECT_TRUE(preferences->touchesVolume());
    EXPECT_TRUE(preferences->pieces().empty());
    preferences->regleTouchesVolume(false);
    attendsEcritures(*preferences);
    // The text is kept whole, as a string, so writing it back does not need its nesting to be
    // parsed.
    EXPECT_EQ(document().at("piecesRetenuesIllisibles"), json::array({pieces}));
}

// A FIFO in the file's place would hold the start forever, a link to /dev/zero would be read without end: the
// file is opened without waiting and without following a link, and is neither read nor replaced.
TEST_F(PreferencesFichier, UnTubeOuUnLienNestNiAttenduNiSuiviNiRemplace) {
    // The caller has already opened the settings, so the log must hold exactly the line from that
    // opening.
    const auto verifie = [this](std::shared_ptr<Preferences> preferences, const std::string& raison,
                                std::filesystem::file_type type) {
        ASSERT_TRUE(preferences);
        EXPECT_FALSE(preferences->touchesVolume());
        ASSERT_EQ(journal_.size(), 1u);
        EXPECT_NE(journal_[0].find(fichier().string() + " n'a pas pu être lu (" + raison + ") : il n'est pas remplacé"),
                  std::string::npos)
            << journal_[0];
        // The change asks for a write, which must leave what stands at the path in place.
        preferences->regleTouchesVolume(true);
        attendsEcritures(*preferences);
        // symlink_status looks at the link itself; status would follow it and report the target's
        // type.
        EXPECT_EQ(std::filesystem::symlink_status(fichier()).type(), type);
        // The next case needs an empty log and a free path.
        journal_.clear();
        std::filesystem::remove(fichier());
    };
    {
        AuralinTests::TubeSansLecteur tube(fichier());
        std::shared_ptr<Preferences> preferences;
        EXPECT_TRUE(tube.finitAvant([&] { preferences = ouvre(); }));
        verifie(preferences, "pas un fichier ordinaire", std::filesystem::file_type::fifo);
    }
    std::filesystem::create_symlink("/dev/zero", fichier());
    verifie(ouvre(), "lien symbolique refusé", std::filesystem::file_type::symlink);
    // This link leads to ordinary, readable settings: it is refused for being a link, whatever its
    // target, and the true stored there must not be read.
    std::ofstream(dossier() / "ailleurs.json") << R"({"touchesVolume": true})";
    std::filesystem::create_symlink(dossier() / "ailleurs.json", fichier());
    verifie(ouvre(), "lien symbolique refusé", std::filesystem::file_type::symlink);
}

TEST_F(PreferencesFichier, CeQuiNePeutEtreLuNEstJamaisRemplace) {
    // A folder with something in it stands at the file's path, so there is nothing to read as
    // settings and nothing that may be overwritten.
    std::filesystem::create_directories(fichier() / "a-garder");
    auto preferences = ouvre();
    EXPECT_FALSE(preferences->touchesVolume());
    ASSERT_EQ(journal_.size(), 1u);
    EXPECT_NE(journal_[0].find(fichier().string() + " n'a pas pu être lu ("), std::string::npos)
        << journal_[0];

    preferences->regleTouchesVolume(true);
    // The change holds in memory for this run, even though it cannot be stored.
    EXPECT_TRUE(preferences->touchesVolume());
    attendsEcritures(*preferences);
    // The refused write adds its own line after the one from the opening.
    ASSERT_EQ(journal_.size(), 2u);
    EXPECT_NE(journal_[1].find("préférences : réglages non écrits, "), std::string::npos) << journal_[1];
    EXPECT_TRUE(std::filesystem::is_directory(fichier() / "a-garder"));
}

TEST_F(PreferencesFichier, UnePieceIllisibleNeCouteRienAuxAutresEtResteSurLeDisque) {
    // MAL1 has a kind that is not recognised, MAL2 a number where a boolean is expected, and MAL3
    // no name. Each is dropped alone, and the two valid rooms are read.
    deposePieces({{"BON1", {{"nom", "Salon"}, {"allumee", true}, {"vueLe", 1}}},
                  {"MAL1", {{"nom", "Bureau"}, {"allumee", true}, {"genre", "homepod"}, {"vueLe", 1}}},
                  {"MAL2", {{"nom", "Toit"}, {"allumee", 1}, {"vueLe", 1}}},
                  {"MAL3", {{"allumee", false}}},
                  {"BON2", {{"nom", "Cuisine"}, {"allumee", false}, {"vueLe", 1}}}});
    auto preferences = ouvre();
    EXPECT_EQ(preferences->pieces().size(), 2u);
    EXPECT_TRUE(preferences->pieces().contains("BON1"));
    EXPECT_TRUE(preferences->pieces().contains("BON2"));
    ASSERT_EQ(journal_.size(), 1u);
    EXPECT_NE(journal_[0].find("3 pièce(s) retenue(s) illisible(s)"), std::string::npos) << journal_[0];

    preferences->enregistre(pieceRetenue("Entrée", false), IdentifiantEnceinte("NOUVEAU"), false);
    attendsEcritures(*preferences);
    const auto pieces = piecesDuFichier();
    // The two readable rooms and the new one: the unreadable ones have left this map for a list of
    // their own.
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces.contains("BON1") && pieces.contains("BON2") && pieces.contains("NOUVEAU"));
    const auto gardees = document().at("piecesRetenuesIllisibles");
    ASSERT_EQ(gardees.size(), 3u);
    // Each kept entry is the text of an object with a single member, so the room's identifier
    // stays with its data.
    EXPECT_EQ(json::parse(gardees[0].get<std::string>()),
              (json{{"MAL1", {{"nom", "Bureau"}, {"allumee", true}, {"genre", "homepod"}, {"vueLe", 1}}}}));

    // Read again, and with another unreadable text: what was kept stays, once.
    auto document = this->document();
    // The three entries kept earlier are still in this document, beside a rooms' text that is not
    // JSON at all.
    document["piecesRetenues"] = "pas du JSON";
    depose(document.dump());
    auto relues = ouvre();
    EXPECT_TRUE(relues->pieces().empty());
    relues->oublieDernieresPieces();
    attendsEcritures(*relues);
    // `this->` is required, as the local variable hides the method.
    const auto toutesGardees = this->document().at("piecesRetenuesIllisibles");
    // Three earlier entries plus the new text make four: reading the old ones back must not add
    // them again, and the new one goes last.
    ASSERT_EQ(toutesGardees.size(), 4u);
    EXPECT_EQ(toutesGardees[3], "pas du JSON");
}

// Ways a folder refuses the settings file; `bloque` answers false when it cannot block here.
struct Blocage {
    std::string nom;
    std::function<bool(const std::filesystem::path&)> bloque;
    // Also called when `bloque` answers false, so it must undo a block that was only partly put in
    // place.
    std::function<void(const std::filesystem::path&)> debloque;
};

// Creates a real file instead of reading the permission bits, which do not bind root. The trial
// file is removed at once, so the folder's content does not change.
bool inscriptible(const std::filesystem::path& dossier) {
    const auto essai = dossier / "essai";
    const int fd = ::open(essai.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(essai.c_str());
    return true;
}

// Changes only the immutable flag and writes the others back as read. Where the file system has no
// such flags the first ioctl fails and nothing is changed; the caller finds out by trying to
// write.
void immuable(const std::filesystem::path& dossier, bool oui) {
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int drapeaux = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) == 0) {
        drapeaux = oui ? drapeaux | FS_IMMUTABLE_FL : drapeaux & ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &drapeaux);
    }
    ::close(fd);
}

TEST_F(PreferencesFichier, UnDossierQuiRefuseLEcritureNeFaitRienPerdre) {
    const std::vector<Blocage> blocages{
        {"dossier en lecture seule",
         [](const auto& dossier) {
             // The file can still be read, but no entry can be created or renamed in the folder,
             // which is what an atomic write needs.
             std::filesystem::permissions(dossier, std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
             // Root writes through permissions: the folder is then made immutable, where the system allows.
             if (inscriptible(dossier)) immuable(dossier, true);
             return !inscriptible(dossier);
         },
         [](const auto& dossier) {
             // The flag has to go first: the permissions of an immutable folder cannot be changed.
             immuable(dossier, false);
             std::filesystem::permissions(dossier, std::filesystem::perms::owner_all);
         }},
        {"fichier à la place du dossier",
         [](const auto& dossier) {
             // The settings file disappears with its folder, which is why the comparison further
             // down is made only if the file exists.
             std::filesystem::remove_all(dossier);
             std::ofstream(dossier) << "pas un dossier";
             return true;
         },
         [](const auto& dossier) { std::filesystem::remove(dossier); }},
    };
    for (const auto& blocage : blocages) {
        SCOPED_TRACE(blocage.nom);
        journal_.clear();
        deposePieces({{"SALON", {{"nom", "Salon"}, {"allumee", false}, {"vueLe", 1}}}},
                     {{"touchesVolume", false}});
        const auto avant = lis(fichier());
        auto preferences = ouvre();
        // Undone before moving on, since the next case has to write into the same folder.
        if (!blocage.bloque(dossier())) {
            blocage.debloque(dossier());
            std::cout << "[ IGNORÉ   ] " << blocage.nom << " : ce système laisse écrire\n";
            continue;
        }
        preferences->regleTouchesVolume(true);
        attendsEcritures(*preferences);
        // A second change after a failed write: the failure must not stop later attempts, and each
        // one adds its line to the log.
        preferences->enregistre(pieceRetenue("Salon", true, 0.3), salon, false);
        attendsEcritures(*preferences);
        EXPECT_TRUE(preferences->touchesVolume());
        EXPECT_TRUE(preferences->pieces().at("SALON").allumee);
        ASSERT_EQ(journal_.size(), 2u);
        EXPECT_NE(journal_[0].find("préférences : réglages non écrits ("), std::string::npos) << journal_[0];
        EXPECT_NE(journal_[0].find("le fichier garde son contenu précédent"), std::string::npos)
            << journal_[0];

        blocage.debloque(dossier());
        if (std::filesystem::exists(fichier())) {
            EXPECT_EQ(lis(fichier()), avant);
        }
        // Nothing is changed between the unblocking and this call, so what it writes can only be
        // the two refused changes, still held as pending.
        ecrisEnAttente(*preferences);
        EXPECT_EQ(document().at("touchesVolume"), true);
        EXPECT_EQ(piecesDuFichier().at("SALON").at("volume"), 0.3);
    }
}

TEST_F(PreferencesFichier, EcrituresRegroupeesUneSecondeApresLaPremiereModification) {
    std::filesystem::create_directories(dossier());
    auto preferences = ouvre();
    // Placed after the folder's creation, without which there would be nothing to watch.
    Renommages renommages(dossier());
    int changements = 0;
    // Counts the changes seen by an observer of the rooms. After each one it is posted again to
    // the executor and replaces the observation in `suivi_`; the test at its top covers a run
    // after `preferences` has been released.
    std::function<void()> observe = [&] {
        if (!preferences) return;
        auto [pieces, suivi] = suivre([&] { return preferences->pieces().size(); },
                                      [&] {
                                          ++changements;
                                          asio::post(temps_.executeur(), observe);
                                      });
        suivi_ = std::move(suivi);
    };
    observe();

    // The records go in at 0, 99, up to 891 ms, and the loop ends at 990 ms. Each step forward
    // also lets the observer start again, so none of the ten changes is missed.
    for (int i = 0; i < 10; ++i) {
        preferences->enregistre(pieceRetenue("Pièce " + std::to_string(i), false, i / 10.0),
                                IdentifiantEnceinte(std::to_string(i)), true);
        temps_.avance(99ms);
    }
    EXPECT_EQ(changements, 10);
    temps_.avanceJusqua(temps_.debut() + 999ms);
    // The second runs from the first change and later ones do not push it back: nothing at 999 ms,
    // then one write at 1 s holding all ten rooms.
    EXPECT_EQ(renommages.nombre(), 0);
    temps_.avanceJusqua(temps_.debut() + 1s);
    attendsEcritures(*preferences);
    EXPECT_EQ(renommages.nombre(), 1);
    EXPECT_EQ(piecesDuFichier().size(), 10u);

    // An equal record changes nothing, immediate or not.
    preferences->enregistre(pieceRetenue("Pièce 3", false, 0.3), IdentifiantEnceinte("3"), false);
    temps_.avance(5s);
    attendsEcritures(*preferences);
    EXPECT_EQ(renommages.nombre(), 0);
    EXPECT_EQ(changements, 10);

    // An immediate record during a burst writes everything at once and ends the wait.
    const auto rafale = temps_.maintenant();
    preferences->enregistre(pieceRetenue("Pièce 0", true, 0.0), IdentifiantEnceinte("0"), true);
    temps_.avance(500ms);
    // Comes halfway through the wait begun by the record above, and its single write carries both.
    preferences->enregistre(pieceRetenue("Salon", true), salon, false);
    attendsEcritures(*preferences);
    EXPECT_EQ(renommages.nombre(), 1);
    EXPECT_TRUE(piecesDuFichier().at("0").at("allumee").get<bool>());
    // The grouped write was due one second after `rafale`; going well past it shows that it was
    // dropped.
    temps_.avanceJusqua(rafale + 3s);
    attendsEcritures(*preferences);
    EXPECT_EQ(renommages.nombre(), 0);

    // The quit stores a grouped change less than a second old, and the wait then writes nothing more.
    preferences->enregistre(pieceRetenue("Pièce 1", true, 0.1), IdentifiantEnceinte("1"), true);
    temps_.avance(200ms);
    ecrisEnAttente(*preferences);
    EXPECT_EQ(renommages.nombre(), 1);
    EXPECT_TRUE(piecesDuFichier().at("1").at("allumee").get<bool>());
    temps_.avance(2s);
    attendsEcritures(*preferences);
    EXPECT_EQ(renommages.nombre(), 0);
    // With nothing pending, the call must not write the same content again.
    ecrisEnAttente(*preferences);
    EXPECT_EQ(renommages.nombre(), 0);

    // Gone before its second ends: the wait ends without writing.
    preferences->enregistre(pieceRetenue("Pièce 2", true), IdentifiantEnceinte("2"), true);
    // The observation is released before the object it looks at.
    suivi_ = {};
    preferences.reset();
    temps_.avance(2s);
    EXPECT_EQ(renommages.nombre(), 0);
}

// With the pool held, running the writer on the main executor writes nothing; the pool, let go by a handler
// that keeps the main executor's thread, then writes the file while that handler still runs.
TEST_F(PreferencesFichier, LeFichierSEcritHorsDeLExecuteurPrincipal) {
    std::filesystem::create_directories(dossier());
    auto preferences = ouvre();
    Renommages renommages(dossier());
    // Built before the change, so that the write joins the queue behind the blocked jobs.
    ReserveRetenue reserve;
    preferences->regleTouchesVolume(true);
    EXPECT_TRUE(preferences->touchesVolume());
    // Runs the handlers that are ready without moving the clock: the write has every chance to
    // happen on this thread, and must not.
    temps_.avance(0s);
    ASSERT_EQ(renommages.nombre(), 0);

    bool ecritPendantLAttente = false;
    asio::post(temps_.executeur(), [&] {
        reserve.libere();
        // Blocks the main executor's only thread, so a rename seen here has to come from another
        // one.
        ecritPendantLAttente = renommages.attendsUn();
    });
    // Runs the handler posted above first, then lets the write's completion come back to the main
    // executor.
    attendsEcritures(*preferences);
    EXPECT_TRUE(ecritPendantLAttente);
    EXPECT_EQ(document().at("touchesVolume"), true);
    EXPECT_TRUE(journal_.empty());
}

// The second write is asked while the first is on its way: the first lands alone (the main executor is held
// until then), the second lands over it, and the file ends with the newest values.
TEST_F(PreferencesFichier, DeuxEcrituresRapprocheesArriventDansLOrdre) {
    std::filesystem::create_directories(dossier());
    auto preferences = ouvre();
    Renommages renommages(dossier());
    ReserveRetenue reserve;
    preferences->regleSource("premiere.app");
    // Lets the first write set off with its value before the second is set. Without this step both
    // changes could go out together.
    temps_.avance(0s);
    preferences->regleSource("seconde.app");
    EXPECT_EQ(preferences->source(), "seconde.app");

    std::optional<json> premier;
    asio::post(temps_.executeur(), [&] {
        reserve.libere();
        // Read while the main executor is still held, so the second write cannot have replaced the
        // file yet. If the wait runs out, `premier` stays empty and the assertion below fails.
        if (renommages.attendsUn()) premier = document();
    });
    attendsEcritures(*preferences);
    ASSERT_TRUE(premier);
    EXPECT_EQ(premier->at("source"), "premiere.app");
    // `attendsUn` has already taken the first rename, so the one left is the second write.
    EXPECT_EQ(renommages.nombre(), 1);
    EXPECT_EQ(document().at("source"), "seconde.app");
}

TEST_F(PreferencesFichier, DernieresPiecesParNomEtOubli) {
    auto preferences = ouvre();
    preferences->enregistre(pieceRetenue("Cuisine", true), cuisine, false);
    preferences->enregistre(pieceRetenue("bureau", true), IdentifiantEnceinte("BUREAU"), false);
    preferences->enregistre(pieceRetenue("Atelier", false), IdentifiantEnceinte("ATELIER"), false);
    std::vector<std::string> noms;
    for (const auto& [id, retenue] : preferences->dernieresPieces())
        noms.push_back(id.valeurBrute() + ":" + retenue.nom);
    // Atelier is off and left out. The order follows the names without regard to case: by bytes,
    // "Cuisine" would come before "bureau", as capitals sort first.
    EXPECT_EQ(noms, (std::vector<std::string>{"BUREAU:bureau", "CUISINE:Cuisine"}));

    preferences->oublieDernieresPieces();
    EXPECT_TRUE(preferences->dernieresPieces().empty());
    // Forgetting only marks the rooms as off; their records stay, in memory and in the file.
    EXPECT_EQ(preferences->pieces().size(), 3u);
    attendsEcritures(*preferences);
    const auto pieces = piecesDuFichier();
    EXPECT_EQ(pieces.size(), 3u);
    for (const auto& [id, retenue] : pieces.items())
        EXPECT_FALSE(retenue.at("allumee").get<bool>()) << id;
}

TEST_F(PreferencesFichier, LesApercusNeTouchentJamaisAuFichier) {
    auto apercu = Preferences::apercu(temps_.executeur());
    apercu->regleTouchesVolume(true);
    apercu->enregistre(pieceRetenue("Salon", true), salon, true);
    // Neither the explicit write nor the end of the grouped wait may create the folder.
    ecrisEnAttente(*apercu);
    temps_.avance(2s);
    EXPECT_FALSE(std::filesystem::exists(dossier()));

    deposePieces({{"SALON", {{"nom", "Salon"}, {"allumee", true}, {"vueLe", 1}}}}, {{"touchesVolume", true}});
    const auto avant = lis(fichier());
    auto second = Preferences::apercu(temps_.executeur());
    // The file on disk says true, so false here shows that a preview does not read it either.
    EXPECT_FALSE(second->touchesVolume());
    EXPECT_TRUE(second->pieces().empty());
    second->oublieDernieresPieces();
    second->regleSource("com.apple.Music");
    temps_.avance(2s);
    ecrisEnAttente(*second);
    // Both kinds of change, to the rooms and to a setting, leave the existing file as it was, byte
    // for byte.
    EXPECT_EQ(lis(fichier()), avant);
}

} // namespace
