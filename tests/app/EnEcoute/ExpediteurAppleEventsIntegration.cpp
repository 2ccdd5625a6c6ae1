// Reads and commands over MPRIS against the scripted player and a real mpv, on a private session bus.

#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "app/EnEcoute/ExpediteurAppleEvents.hpp"
#include "tests/app/EnEcoute/Affichage.hpp"
#include "tests/app/EnEcoute/LecteurFaux.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::LecteurFaux;
using AuralinTests::nomFaux;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Objet = LectureAE::Chemin::Objet;

// The tracker's six reads of a full read, Spotify's and Music's artwork rows both.
std::vector<LectureAE> sixLectures(bool octetsDePochette) {
    // The tests pick values by position: 0 is the player's state, 1 the title, 4 the track's
    // identifier, 5 the artwork. Moving a row here means changing those indexes and the expected
    // lists.
    std::vector<LectureAE> lectures{
        {{Objet::application, codeQuatre("pPlS")}, GenreValeurAE::enumeration},
        {{Objet::morceauCourant, codeQuatre("pnam")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, codeQuatre("pArt")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, codeQuatre("pAlb")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, codeQuatre("ID  ")}, GenreValeurAE::texte},
    };
    // Either branch adds exactly one row, so a read has six values whichever kind of artwork is
    // asked for.
    if (octetsDePochette)
        lectures.push_back({{Objet::premierePochette, codeQuatre("pRaw")}, GenreValeurAE::donnees});
    else
        lectures.push_back({{Objet::morceauCourant, codeQuatre("aUrl")}, GenreValeurAE::texte});
    return lectures;
}

// Spotify is the scripted player, "Musique" is mpv.
TableIdentites tableDeTest() {
    // Only these two apps' names change. Podcasts keeps its standard entry, on which the tests of
    // an app that cannot be commanded rely.
    auto table = TableIdentites::standard();
    table.de(AppEnEcoute::spotify).suffixesMpris = {"auralinfaux"};
    // The first suffix matches no player started here, so mpv is reached only if the sender goes
    // on to the next suffix.
    table.de(AppEnEcoute::musique).suffixesMpris = {"absent", "mpv"};
    return table;
}

// The track's identifier is tagged "o", D-Bus's type code for an object path, as JSON would
// otherwise make it a plain string. The two artists are there to show how a list becomes one text.
json metadonnees(const std::string& artUrl) {
    return {{"dict",
             {{"xesam:title", "Titre"},
              {"xesam:artist", json::array({"Un", "Deux"})},
              {"xesam:album", "Album"},
              {"mpris:trackid", {{"o", "/piste/7"}}},
              {"mpris:artUrl", artUrl}}}};
}

// Each test gets its own connection, sender and journal, while the private bus is shared by the
// suite. Members are destroyed in reverse order: the sender goes first, then the journal its
// callback writes to, the connection, the pool and the context. Keep that order when adding a
// member.
class Expediteur : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pair_ = new AuralinTests::PairMpris(); }
    static void TearDownTestSuite() {
        delete pair_;
        pair_ = nullptr;
    }

    // The context outlives the bus: the bus thread touches the executor of a call it answers.
    asio::io_context io_;
    asio::thread_pool bloquant_{1};
    // Opened at the private bus's explicit address, so the tests do not meet the players of the
    // user's own session.
    std::shared_ptr<AuralinPlateforme::BusSession> bus_ = AuralinPlateforme::BusSession::ouvre(pair_->adresse());
    std::vector<std::string> journal_;
    ExpediteurAppleEvents expediteur_{bus_, io_.get_executor(), bloquant_.get_executor(), tableDeTest(),
                                      [this](const std::string& ligne) { journal_.push_back(ligne); }};

    // The starting error only fills the variant until the coroutine assigns it. No test here
    // expects that error, so a read that left it in place would show as a failure.
    ExpediteurAppleEvents::ResultatLecture lis(AppEnEcoute app, bool octets = false) {
        ExpediteurAppleEvents::ResultatLecture resultat = ErreurEnEcoute::rienNeJoue();
        // The coroutine uses the captures of a temporary lambda, which lives until the end of this
        // full expression. That is enough because the call drives the context until the coroutine
        // is done; spawning it and returning earlier would leave dangling references.
        AuralinTests::execute(io_, [&]() -> asio::awaitable<void> {
            resultat = co_await expediteur_.lis(sixLectures(octets), app, 0);
        }());
        return resultat;
    }
    // An empty result means the command succeeded; otherwise it holds the error the sender gave.
    std::optional<ErreurEnEcoute> commande(CommandeAE commande, AppEnEcoute app) {
        std::optional<ErreurEnEcoute> resultat;
        AuralinTests::execute(io_, [&]() -> asio::awaitable<void> {
            resultat = co_await expediteur_.commande(commande, app, 0, true);
        }());
        return resultat;
    }
    std::optional<ErreurEnEcoute> verifie(AppEnEcoute app) {
        std::optional<ErreurEnEcoute> resultat;
        AuralinTests::execute(io_, [&]() -> asio::awaitable<void> {
            resultat = co_await expediteur_.verifieAutorisation(app, 0, true);
        }());
        return resultat;
    }

    // A pointer, so that the bus starts with the suite and not during static initialisation, and
    // is stopped by the suite's teardown.
    static inline AuralinTests::PairMpris* pair_ = nullptr;
};

// A failed read is reported without ending the test and gives an empty list. Callers that index
// the result must therefore check its size first, or use at(), which throws.
std::vector<ValeurAE> valeurs(const ExpediteurAppleEvents::ResultatLecture& resultat) {
    if (const auto* erreur = std::get_if<ErreurEnEcoute>(&resultat)) {
        ADD_FAILURE() << "lecture en échec : " << erreur->cle();
        return {};
    }
    return std::get<std::vector<ValeurAE>>(resultat);
}

} // namespace

TEST_F(Expediteur, lectureDuLecteurScripte) {
    LecteurFaux lecteur(nomFaux);
    // The state codes checked in this test follow the player's status: Playing gives kPSP, Stopped
    // kPSS and Paused kPSp, the first and last differing only by the case of the final letter. The
    // artists "Un" and "Deux" come back joined as "Un, Deux".
    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", metadonnees("https://i.example/a.jpg")}}}});
    EXPECT_EQ(valeurs(lis(AppEnEcoute::spotify)),
              (std::vector<ValeurAE>{ValeurAE::enumeration(codeQuatre("kPSP")), ValeurAE::texte("Titre"),
                                     ValeurAE::texte("Un, Deux"), ValeurAE::texte("Album"),
                                     ValeurAE::texte("/piste/7"), ValeurAE::texte("https://i.example/a.jpg")}));

    // Stopped, no track, an artwork address that is no file: the bytes row gives nothing.
    auto sansMorceau = metadonnees("https://i.example/a.jpg");
    // NoTrack is the path MPRIS reserves for the absence of a track. It must read as no value,
    // just like the album erased below, and not as an identifier.
    sansMorceau["dict"]["mpris:trackid"] = {{"o", "/org/mpris/MediaPlayer2/TrackList/NoTrack"}};
    sansMorceau["dict"].erase("xesam:album");
    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Stopped"}, {"Metadata", sansMorceau}}}});
    EXPECT_EQ(valeurs(lis(AppEnEcoute::spotify, true)),
              (std::vector<ValeurAE>{ValeurAE::enumeration(codeQuatre("kPSS")), ValeurAE::texte("Titre"),
                                     ValeurAE::texte("Un, Deux"), ValeurAE::rien(), ValeurAE::rien(),
                                     ValeurAE::rien()}));

    // With empty metadata the state is still read: a missing entry empties its own row and does
    // not fail the whole read.
    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Paused"}, {"Metadata", {{"dict", json::object()}}}}}});
    EXPECT_EQ(valeurs(lis(AppEnEcoute::spotify)),
              (std::vector<ValeurAE>{ValeurAE::enumeration(codeQuatre("kPSp")), ValeurAE::rien(), ValeurAE::rien(),
                                     ValeurAE::rien(), ValeurAE::rien(), ValeurAE::rien()}));
}

// A local player's artwork is a file: read only when it is a regular file within the cap; never a wait on a
// FIFO, never through a link, the last component's or a folder's on the way; each refusal logged with its reason.
TEST_F(Expediteur, pochetteEnFichier) {
    // The process number keeps two runs at the same time from sharing, or deleting, each other's
    // folder.
    const fs::path dossier = fs::temp_directory_path() / ("auralin-pochettes-" + std::to_string(::getpid()));
    fs::create_directories(dossier / "prive");
    // The space in the name makes the addresses below carry %20, so the file is found only if the
    // path is percent-decoded.
    std::ofstream(dossier / "vraie pochette.jpg") << "JPEG!";
    std::ofstream(dossier / "prive" / "cle") << "secret";
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test.
    ASSERT_EQ(::mkfifo((dossier / "tube").c_str(), 0600), 0);
    fs::create_symlink(dossier / "vraie pochette.jpg", dossier / "lien.jpg");
    // Behind this link the file "cle" is an ordinary one. Checking only the last component of the
    // path would let it through.
    fs::create_directory_symlink(dossier / "prive", dossier / "dossierLie");
    { std::ofstream(dossier / "grande.jpg").flush(); }
    // One byte over the cap: 8388608 + 1 gives the 8388609 written out in the expected journal
    // line, so a change of the cap must be made there too.
    fs::resize_file(dossier / "grande.jpg", ExpediteurAppleEvents::taillePochetteMaximale + 1);

    LecteurFaux lecteur(nomFaux);
    struct Cas {
        std::string adresse;
        ValeurAE attendue;
        std::string journal;
    };
    // Rebuilds the whole journal line, with the path as it is on disk. The comparison is exact, so
    // the wording must match the sender's.
    const auto refus = [&](const std::string& raison, const fs::path& chemin) {
        return "pochette spotify : fichier refusé, " + raison + " : " + chemin.string();
    };
    // An empty journal text means that no line may be logged. "localhost" counts as this machine
    // and gives the bytes, whereas another host gives no value and, unlike the refused files, no
    // line.
    const std::vector<Cas> cas{
        {"file://" + (dossier / "vraie%20pochette.jpg").string(), ValeurAE::donnees({'J', 'P', 'E', 'G', '!'}), ""},
        {"file://localhost" + (dossier / "vraie%20pochette.jpg").string(), ValeurAE::donnees({'J', 'P', 'E', 'G', '!'}),
         ""},
        {"file://" + (dossier / "tube").string(), ValeurAE::rien(), refus("pas un fichier ordinaire", dossier / "tube")},
        {"file://" + (dossier / "lien.jpg").string(), ValeurAE::rien(),
         refus("lien symbolique refusé", dossier / "lien.jpg")},
        {"file://" + (dossier / "dossierLie" / "cle").string(), ValeurAE::rien(),
         refus("lien symbolique refusé", dossier / "dossierLie" / "cle")},
        {"file://" + (dossier / "grande.jpg").string(), ValeurAE::rien(),
         refus("trop grand (8388609 octets)", dossier / "grande.jpg")},
        {"file://" + dossier.string(), ValeurAE::rien(), refus("pas un fichier ordinaire", dossier)},
        {"file://ailleurs" + (dossier / "vraie%20pochette.jpg").string(), ValeurAE::rien(), ""},
    };
    for (const auto& [adresse, attendue, ligne] : cas) {
        // Cleared for each address, so that the exact comparison below sees only the lines of this
        // read.
        journal_.clear();
        lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", metadonnees(adresse)}}}});
        const auto lues = valeurs(lis(AppEnEcoute::spotify, true));
        ASSERT_EQ(lues.size(), 6U);
        EXPECT_EQ(lues[5], attendue) << adresse;
        EXPECT_EQ(journal_, ligne.empty() ? std::vector<std::string>{} : std::vector<std::string>{ligne}) << adresse;
    }
    fs::remove_all(dossier);
}

TEST_F(Expediteur, commandesHonorentLesCapacites) {
    LecteurFaux lecteur(nomFaux);
    EXPECT_EQ(commande(CommandeAE::pause, AppEnEcoute::spotify), std::nullopt);
    EXPECT_EQ(commande(CommandeAE::lecture, AppEnEcoute::spotify), std::nullopt);
    EXPECT_EQ(commande(CommandeAE::suivant, AppEnEcoute::spotify), std::nullopt);
    // The check passes without adding an entry to the player's calls, which are compared in full
    // further down.
    EXPECT_EQ(verifie(AppEnEcoute::spotify), std::nullopt);

    // The two capabilities fail differently. Without CanGoNext just that command is refused, with
    // -1708; without CanControl the player cannot be driven at all, and the authorisation check
    // says so too.
    lecteur.ordonne({{"proprietes", {{"CanGoNext", false}}}});
    EXPECT_EQ(commande(CommandeAE::suivant, AppEnEcoute::spotify), ErreurEnEcoute::appleEvent(AppEnEcoute::spotify, -1708));
    lecteur.ordonne({{"proprietes", {{"CanControl", false}}}});
    EXPECT_EQ(commande(CommandeAE::pause, AppEnEcoute::spotify), ErreurEnEcoute::pilotageImpossible(AppEnEcoute::spotify));
    EXPECT_EQ(verifie(AppEnEcoute::spotify), ErreurEnEcoute::pilotageImpossible(AppEnEcoute::spotify));
    // Refused commands never reach the player.
    EXPECT_EQ(lecteur.appels(), (std::vector<std::string>{"Pause", "Play", "Next"}));

    EXPECT_EQ(commande(CommandeAE::pause, AppEnEcoute::podcasts), ErreurEnEcoute::pilotageImpossible(AppEnEcoute::podcasts));
}

// Every error a player or the bus can give, for a read and for a command.
TEST_F(Expediteur, erreursDuBus) {
    struct Cas {
        std::string methode;
        std::string erreur;
        std::optional<ErreurEnEcoute> lecture; // none: every value `rien`
        ErreurEnEcoute commande;
    };
    const auto s = AppEnEcoute::spotify;
    // The GetAll rows make the command fail as well, because it reads the player's properties
    // before calling its method. The Pause rows let that read pass and fail the call itself. An
    // error name with no meaning of its own, such as the "Quelconque" one, ends as -10000, like
    // Failed.
    const std::vector<Cas> cas{
        {"GetAll", "org.freedesktop.DBus.Error.AccessDenied", ErreurEnEcoute::autorisationRefusee(s),
         ErreurEnEcoute::autorisationRefusee(s)},
        {"GetAll", "org.freedesktop.DBus.Error.NoReply", ErreurEnEcoute::delaiDepasse(s), ErreurEnEcoute::delaiDepasse(s)},
        {"GetAll", "org.freedesktop.DBus.Error.Failed", std::nullopt, ErreurEnEcoute::appleEvent(s, -10000)},
        {"GetAll", "org.mpris.MediaPlayer2.Erreur.Quelconque", std::nullopt, ErreurEnEcoute::appleEvent(s, -10000)},
        {"Pause", "org.freedesktop.DBus.Error.UnknownMethod", std::nullopt, ErreurEnEcoute::appleEvent(s, -1708)},
        {"Pause", "org.freedesktop.DBus.Error.InvalidArgs", std::nullopt, ErreurEnEcoute::appleEvent(s, -1701)},
        {"Pause", "org.freedesktop.DBus.Error.AccessDenied", std::nullopt, ErreurEnEcoute::autorisationRefusee(s)},
    };
    for (const auto& [methode, erreur, lecture, commandeAttendue] : cas) {
        SCOPED_TRACE(methode + " " + erreur);
        // A new player for each row, so no ordered error carries over to the next. Its end at the
        // close of the loop body also leaves the name free for the checks without a player after
        // the loop.
        LecteurFaux lecteur(nomFaux);
        lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}}}, {"erreur", {methode, erreur}}});
        const auto resultat = lis(s);
        if (lecture) {
            // Turned into an optional so that a read that wrongly succeeds compares as none and
            // fails the check, where a bare std::get would throw.
            EXPECT_EQ(std::get_if<ErreurEnEcoute>(&resultat) ? std::optional(std::get<ErreurEnEcoute>(resultat)) : std::nullopt,
                      lecture);
        } else if (methode == "GetAll") {
            // Checked for the GetAll rows alone: in the Pause rows the player does answer the
            // read, with its Playing status.
            EXPECT_EQ(valeurs(resultat), std::vector<ValeurAE>(6, ValeurAE::rien()));
        }
        EXPECT_EQ(commande(CommandeAE::pause, s), commandeAttendue);
    }
    // No player at all.
    const auto resultat = lis(s);
    // Fatal, since the std::get that follows throws when the variant holds values.
    ASSERT_TRUE(std::holds_alternative<ErreurEnEcoute>(resultat));
    EXPECT_EQ(std::get<ErreurEnEcoute>(resultat), ErreurEnEcoute::appFermee(s));
    EXPECT_EQ(commande(CommandeAE::lecture, s), ErreurEnEcoute::appFermee(s));
    EXPECT_EQ(verifie(s), ErreurEnEcoute::appFermee(s));
    // Podcasts has no MPRIS name: read, it is never running; commanded, it cannot be.
    EXPECT_EQ(std::get<ErreurEnEcoute>(lis(AppEnEcoute::podcasts)), ErreurEnEcoute::appFermee(AppEnEcoute::podcasts));
}

// A player quit while a call waits on it: the bus answers NoReply once its name is free, and the player
// reads as closed, whether it quits at the read of its properties or at the command itself.
TEST_F(Expediteur, unLecteurQuiQuittePendantLAppelEstFerme) {
    const auto s = AppEnEcoute::spotify;
    {
        LecteurFaux lecteur(nomFaux);
        lecteur.ordonne({{"quitte", "GetAll"}});
        EXPECT_EQ(std::get<ErreurEnEcoute>(lis(s)), ErreurEnEcoute::appFermee(s));
    }
    // The command has two waits, the read of the properties and then the call, and the player
    // leaves during one or the other. Both must give the closed error, where the same NoReply from
    // a player still on the bus is a timeout, as in the errors test above.
    for (const auto* methode : {"GetAll", "Pause"}) {
        SCOPED_TRACE(methode);
        LecteurFaux lecteur(nomFaux);
        lecteur.ordonne({{"quitte", methode}});
        EXPECT_EQ(commande(CommandeAE::pause, s), ErreurEnEcoute::appFermee(s));
    }
}

// A player that never answers holds a read 2.0 s and a command 3.0 s, on the continuous clock.
TEST_F(Expediteur, delaisSurTempsVirtuel) {
    LecteurFaux lecteur(nomFaux);
    lecteur.ordonne({{"muet", "GetAll"}});
    // Declared before the connection and the sender, so it is destroyed after both, as they use
    // its executor. The fixture's own sender cannot serve here: it runs on the context's real
    // clock.
    AuralinTests::TempsVirtuel temps;
    auto bus = AuralinPlateforme::BusSession::ouvre(pair_->adresse());
    ExpediteurAppleEvents expediteur(bus, temps.executeur(), bloquant_.get_executor(), tableDeTest());
    temps.execute([&]() -> asio::awaitable<void> {
        const auto lecture = co_await expediteur.lis(sixLectures(false), AppEnEcoute::spotify, 0);
        EXPECT_EQ(std::get<ErreurEnEcoute>(lecture), ErreurEnEcoute::delaiDepasse(AppEnEcoute::spotify));
        EXPECT_EQ(temps.ecoule(), 2s);
        // The virtual clock already stands at 2 s after the read, so the command is measured from
        // here: it ends at 5 s, which makes 3 s. With GetAll mute, that limit is reached while the
        // command is still reading the properties.
        const auto avant = temps.maintenant();
        const auto commande = co_await expediteur.commande(CommandeAE::pause, AppEnEcoute::spotify, 0, false);
        EXPECT_EQ(commande, ErreurEnEcoute::delaiDepasse(AppEnEcoute::spotify));
        EXPECT_EQ(temps.maintenant() - avant, 3s);
    }());
    bus.reset();
}

TEST_F(Expediteur, mpvReel) {
    ASSERT_TRUE(pair_->demarreMpv());
    const auto lues = valeurs(lis(AppEnEcoute::musique));
    ASSERT_EQ(lues.size(), 6U);
    // mpv is already playing when the test begins. The file carries no title of its own as far as
    // the read shows, its name standing in the title row.
    EXPECT_EQ(lues[0], ValeurAE::enumeration(codeQuatre("kPSP")));
    EXPECT_EQ(lues[1], ValeurAE::texte("musique.wav"));
    EXPECT_EQ(lues[4], ValeurAE::texte("/0"));

    // mpv answers a command before its state shows it: read again for a while.
    const auto etatFinit = [&](std::uint32_t code) {
        // At most 50 reads with 50 ms after each, about 2.5 s of waiting, before the state is
        // taken as never reached.
        for (int essai = 0; essai < 50; ++essai) {
            if (valeurs(lis(AppEnEcoute::musique)).at(0) == ValeurAE::enumeration(code)) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    EXPECT_EQ(commande(CommandeAE::pause, AppEnEcoute::musique), std::nullopt);
    EXPECT_TRUE(etatFinit(codeQuatre("kPSp")));
    EXPECT_EQ(commande(CommandeAE::lecture, AppEnEcoute::musique), std::nullopt);
    EXPECT_TRUE(etatFinit(codeQuatre("kPSP")));
    EXPECT_EQ(verifie(AppEnEcoute::musique), std::nullopt);
    // Last, because nothing can be read from mpv afterwards. Fatal, since the final check means
    // something only once the player is gone.
    ASSERT_TRUE(pair_->arreteMpv());
    EXPECT_EQ(commande(CommandeAE::pause, AppEnEcoute::musique), ErreurEnEcoute::appFermee(AppEnEcoute::musique));
}
