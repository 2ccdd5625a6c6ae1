// The audio-process watch on a scripted source: what it hands over and when, on the owner's executor.

#include "app/CaptureApp/SurveillanceProcessus.hpp"
#include "app/CaptureApp/IdentiteApp.hpp"
#include "app/CaptureApp/LectureProcessus.hpp"
#include "app/CaptureApp/ListeProcessus.hpp"
#include "plateforme/ProgrammeSon.hpp"
#include "tests/app/CaptureApp/SourceScriptee.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/AppelRefuse.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ProcessusChoisis.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <pulse/def.h>

#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

using namespace Auralin;
using AuralinPlateforme::EtatSon;

namespace {

using AuralinTests::DossierTemporaire;
using AuralinTests::SourceScriptee;

EtatSon etat(std::vector<AuralinPlateforme::ClientPulse> clients, std::vector<AuralinPlateforme::FluxPulse> flux) {
    return {std::move(clients), std::move(flux), {}, "speakers"};
}

// A client that calls itself the desktop's music player, declaring `pid` running sleep.
AuralinPlateforme::ClientPulse clientMusique(std::uint32_t index, pid_t pid, std::uint32_t programme) {
    return {index, pid, "sleep", "org.gnome.Rhythmbox3", "", "sleep", programme};
}

struct MontageSurveillance {
    asio::io_context principal;
    asio::io_context bloquant;
    std::shared_ptr<SourceScriptee> source = std::make_shared<SourceScriptee>();
    std::vector<std::vector<ProcessusAudio>> listes;
    std::vector<std::string> lignes;
    SurveillanceProcessus surveillance{
        principal.get_executor(), [this](auto liste) { listes.push_back(liste); }, source,
        bloquant.get_executor(), [this](const std::string& ligne) { lignes.push_back(ligne); }};

    void tourne() {
        bloquant.restart();
        bloquant.poll();
        principal.restart();
        principal.poll();
    }
    // The stop's first step, on the owner's executor; the source is stopped only by `tourne`.
    void commenceArret() {
        asio::co_spawn(principal, surveillance.arrete(), asio::detached);
        principal.restart();
        principal.poll();
    }
    void arrete() {
        commenceArret();
        tourne();
        tourne();
    }
};

TEST(SurveillanceProcessus, LaPremiereListeArriveToujoursPuisSeulementLesChangements) {
    MontageSurveillance m;
    m.surveillance.demarre();
    m.surveillance.demarre();
    m.tourne();
    EXPECT_EQ(m.source->demarrages, 1);
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 1u);
    EXPECT_TRUE(m.listes[0].empty());

    const AuralinPlateforme::ClientPulse spotify{12, 4242, "spotify", "", "", "spotify", 12};
    const AuralinPlateforme::ClientPulse mpv{3, 0, "mpv", "", "", "mpv", 3};
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify", 12}}));
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify", 12}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 2u);
    // The server's order, not sorted.
    EXPECT_EQ(m.listes[1], (std::vector<ProcessusAudio>{{3, 0, "mpv", false}, {12, 4242, "com.spotify.client", true}}));

    // Paused: the whole list again. A stream without a sink is not playing.
    m.source->envoie(
        etat({mpv, spotify}, {{40, 12, 0, true, "spotify", 12}, {41, 3, PA_INVALID_INDEX, false, "mpv", 3}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 3u);
    EXPECT_FALSE(m.listes[2][1].sortEnCours);
    EXPECT_FALSE(m.listes[2][0].sortEnCours);

    // A server that cannot be read: an empty list, once.
    m.source->envoie(std::nullopt);
    m.source->envoie(std::nullopt);
    m.tourne();
    ASSERT_EQ(m.listes.size(), 4u);
    EXPECT_TRUE(m.listes[3].empty());
    m.arrete();
}

TEST(SurveillanceProcessus, RienApresLArretEtUnRedemarragePublieDeNouveau) {
    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();
    const AuralinPlateforme::ClientPulse spotify{12, 0, "", "com.spotify.Client", "", "com.spotify.Client", 12};
    m.source->envoie(etat({spotify}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 1u);
    // Made once the stop began, before the source is stopped: dropped.
    m.commenceArret();
    m.source->envoie(etat({}, {}));
    m.tourne();
    m.tourne();
    EXPECT_EQ(m.listes.size(), 1u);

    m.surveillance.demarre();
    m.tourne();
    m.source->envoie(etat({spotify}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 2u);
    EXPECT_EQ(m.listes[1], m.listes[0]);
    m.arrete();
}

// A player that reconnects at each track, started as "rhythmbox" (as a desktop starts it, whatever runs it):
// its clients are one program, named after its process, listed without sound between two connections and gone
// only with the process. A client whose declared process does not hold is a program of its own, gone with it;
// so is a short client that names another, long-running process and calls itself the followed app: what it
// declares cannot make that process kept.
TEST(SurveillanceProcessus, UnProgrammeResteListeEntreSesConnexionsJusquALaFinDeSonProcessus) {
    DossierTemporaire dossier;
    AuralinTests::Processus lecteur(
        {AuralinTests::sousLeNom(dossier.chemin(), "rhythmbox", "/bin/sleep"), "600"});
    AuralinTests::Processus longue({"sleep", "600"});
    // Its connections keep declaring it once it has ended.
    const auto pid = lecteur.pid();
    const auto programme = AuralinPlateforme::programmeDe(pid, "sleep", 20);
    ASSERT_EQ(programme, AuralinPlateforme::bitProcessus | static_cast<std::uint32_t>(pid));
    const auto programmeLongue = AuralinPlateforme::programmeDe(longue.pid(), "sleep", 31);
    ASSERT_TRUE(AuralinPlateforme::estUnProcessus(programmeLongue));

    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();
    const auto client = [&](std::uint32_t index) { return clientMusique(index, pid, programme); };
    const auto flux = [&](std::uint32_t index, std::uint32_t client) {
        return AuralinPlateforme::FluxPulse{index, client, 0, false, "sleep", programme};
    };
    const AuralinPlateforme::ClientPulse autre{30, 77, "paplay", "", "", "paplay", 30};
    const auto imposteur = clientMusique(31, longue.pid(), programmeLongue);
    const ProcessusAudio joue{programme, pid, "com.apple.Music", true};
    const ProcessusAudio muet{programme, pid, "com.apple.Music", false};

    m.source->envoie(etat({client(20), autre, imposteur}, {flux(50, 20)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(),
              (std::vector<ProcessusAudio>{joue,
                                           {30, 77, "paplay", false},
                                           {programmeLongue, longue.pid(), "com.apple.Music", false}}));
    // Between two tracks: no connection, still listed; the other clients go with their connections.
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{muet});
    // The next track, over a new connection: the same program.
    m.source->envoie(etat({client(21)}, {flux(51, 21)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{joue});
    // A server that cannot be read lists nothing, and still remembers the program.
    m.source->envoie(std::nullopt);
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 5u);
    EXPECT_EQ(m.listes.back(), std::vector<ProcessusAudio>{muet});

    // The process ends while the last state still shows a connection of its: gone at once, and that
    // connection does not bring it back until the server shows it no more, neither as the process's nor, the
    // process's /proc entry gone, as a program of its own still declaring the pid. Another client is listed
    // meanwhile.
    m.source->envoie(etat({client(22)}, {flux(52, 22)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{joue});
    const auto avant = m.listes.size();
    lecteur.arrete();
    m.bloquant.restart();
    ASSERT_EQ(m.bloquant.run_one_for(std::chrono::seconds(30)), 1u) << "la fin du processus n'est pas dite";
    m.tourne();
    ASSERT_EQ(m.listes.size(), avant + 1);
    EXPECT_TRUE(m.listes.back().empty());
    m.source->envoie(etat({client(22)}, {flux(52, 22)}));
    m.tourne();
    EXPECT_EQ(m.listes.size(), avant + 1);
    const auto restant = clientMusique(22, pid, 22);
    ASSERT_EQ(AuralinPlateforme::programmeDe(restant.pid, restant.binaire, restant.index), 22u);
    m.source->envoie(etat({restant}, {{52, 22, 0, false, "sleep", 22}}));
    m.tourne();
    EXPECT_EQ(m.listes.size(), avant + 1);
    m.source->envoie(etat({restant, autre}, {{52, 22, 0, false, "sleep", 22}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), avant + 2);
    EXPECT_EQ(m.listes.back(), (std::vector<ProcessusAudio>{{30, 77, "paplay", false}}));
    EXPECT_TRUE(m.lignes.empty()) << m.lignes.front();
    m.arrete();
}

// Rhythmbox opens a second connection beside its first (a probe, then its stream): two clients of one process
// at once are one program, which plays when either plays.
TEST(SurveillanceProcessus, DeuxConnexionsDUnProcessusSontUnSeulProgramme) {
    DossierTemporaire dossier;
    AuralinTests::Processus lecteur(
        {AuralinTests::sousLeNom(dossier.chemin(), "rhythmbox", "/bin/sleep"), "600"});
    const auto programme = AuralinPlateforme::programmeDe(lecteur.pid(), "sleep", 20);
    const auto deux =
        etat({clientMusique(20, lecteur.pid(), programme), clientMusique(21, lecteur.pid(), programme)},
             {{51, 21, 0, false, "sleep", programme}});
    const std::vector<ProcessusAudio> un{{programme, lecteur.pid(), "com.apple.Music", true}};
    EXPECT_EQ(processusDepuis(deux), un);

    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();
    m.source->envoie(deux);
    m.tourne();
    ASSERT_EQ(m.listes.size(), 1u);
    EXPECT_EQ(m.listes.back(), un);
    m.arrete();
}

// Where pidfds cannot be had (an older kernel: ENOSYS; no descriptor left: EMFILE), a player that reconnects
// at each track is still one program, and its end is seen at the next reading of the server, said once in the
// log. A pid given to a new process of the same name is not taken for the ended one: its start differs.
class SansPidfd : public testing::TestWithParam<int> {};

TEST_P(SansPidfd, UnLecteurQuiSeReconnecteResteUnProgrammeJusquaSaFin) {
    const int refus = GetParam();
    // Everything runs on a thread of the test's, the only one that the refusal reaches.
    std::thread fil([&] {
        if (refus != 0) AuralinTests::refuseAppelSurCeFil(SYS_pidfd_open, refus);
        DossierTemporaire dossier;
        const auto rhythmbox = AuralinTests::sousLeNom(dossier.chemin(), "rhythmbox", "/bin/sleep");
        auto lecteur = std::make_unique<AuralinTests::Processus>(std::vector<std::string>{rhythmbox, "600"});
        AuralinTests::Processus autreLecteur({rhythmbox, "600"});
        const auto pid = lecteur->pid();
        const auto programme = AuralinPlateforme::programmeDe(pid, "sleep", 20);
        const auto autre = AuralinPlateforme::programmeDe(autreLecteur.pid(), "sleep", 40);
        const auto flux = [&](std::uint32_t index, std::uint32_t client) {
            return AuralinPlateforme::FluxPulse{index, client, 0, false, "sleep", programme};
        };
        const ProcessusAudio joue{programme, pid, "com.apple.Music", true};
        const ProcessusAudio muet{programme, pid, "com.apple.Music", false};
        const ProcessusAudio autreMuet{autre, autreLecteur.pid(), "com.apple.Music", false};

        MontageSurveillance m;
        m.surveillance.demarre();
        m.tourne();
        for (std::uint32_t piste = 0; piste < 3; ++piste) {
            m.source->envoie(etat(
                {clientMusique(20 + piste, pid, programme), clientMusique(40, autreLecteur.pid(), autre)},
                {flux(50 + piste, 20 + piste)}));
            m.tourne();
            ASSERT_EQ(m.listes.back(), (std::vector<ProcessusAudio>{joue, autreMuet})) << "piste " << piste;
            m.source->envoie(etat({}, {}));
            m.tourne();
            ASSERT_EQ(m.listes.back(), (std::vector<ProcessusAudio>{muet, autreMuet})) << "entre deux pistes";
        }
        const auto pidfd = std::count_if(m.lignes.begin(), m.lignes.end(), [](const std::string& ligne) {
            return ligne.find("pas de pidfd") != std::string::npos;
        });
        EXPECT_EQ(pidfd, refus == 0 ? 0 : 1) << testing::PrintToString(m.lignes);
        if (refus != 0) {
            EXPECT_NE(m.lignes.front().find(refus == ENOSYS ? "ENOSYS" : "EMFILE"), std::string::npos)
                << m.lignes.front();
        }

        // The player quits between two tracks; its pid may go at once to a new process of the same name.
        lecteur.reset();
        // A start is counted in clock ticks: the new process must start in a later one to be told apart, as
        // any process that gets a pid again after the whole range of pids went round does.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000 / ::sysconf(_SC_CLK_TCK)));
        const auto nouveau = AuralinTests::lanceAvecLePid(pid, {rhythmbox, "600"});
        if (!nouveau)
            std::cerr << "pid " << pid << " pas redonné : la fin est vue sans réemploi de son pid\n";
        m.source->envoie(etat({}, {}));
        EXPECT_TRUE(AuralinTests::attendsQue([&] {
            m.tourne();
            return m.listes.back() == std::vector<ProcessusAudio>{autreMuet};
        })) << "le lecteur fini reste listé";
        m.arrete();
    });
    fil.join();
}

INSTANTIATE_TEST_SUITE_P(Refus, SansPidfd, testing::Values(0, ENOSYS, EMFILE), [](const auto& info) {
    return info.param == 0 ? std::string("AvecPidfd")
                           : std::string(info.param == ENOSYS ? "ENOSYS" : "EMFILE");
});

// 1,100 short clients, each naming a live process as the followed app: the processes that are not one are not
// held at all, those that are are held up to the bound, the least recently connected let go with a log line
// (a flood of them says its count), and the descriptors stay flat. 100 processes stand for a desktop's, each
// named in turn by 11 clients; 40 of them are players.
TEST(SurveillanceProcessus, MilleClientsCourtsNeFontTenirQueLaBorne) {
    DossierTemporaire dossier;
    constexpr std::size_t borne = ListeProcessus::retenusAuPlus;
    constexpr int suivis = 40;
    AuralinTests::Troupeau autres("/bin/sleep", 100 - suivis);
    AuralinTests::Troupeau lecteurs(AuralinTests::sousLeNom(dossier.chemin(), "rhythmbox", "/bin/sleep"),
                                    suivis);
    std::vector<pid_t> nommes;
    for (std::size_t i = 0, lecteur = 0, autre = 0; i < 100; ++i)
        nommes.push_back(i % 5 == 0 || i % 5 == 2 ? lecteurs.pids()[lecteur++] : autres.pids()[autre++]);
    const auto pidfds = [] {
        long nombre = 0;
        std::error_code erreur;
        for (const auto& descripteur : std::filesystem::directory_iterator("/proc/self/fd"))
            nombre += std::filesystem::read_symlink(descripteur.path(), erreur) == "anon_inode:[pidfd]";
        return nombre;
    };
    const auto avant = pidfds();
    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();

    for (std::uint32_t client = 0; client < 1100; ++client) {
        const auto pid = nommes[client % 100];
        const auto programme = AuralinPlateforme::programmeDe(pid, "sleep", client);
        ASSERT_TRUE(AuralinPlateforme::estUnProcessus(programme));
        m.source->envoie(etat({clientMusique(client, pid, programme)}, {}));
        m.source->envoie(etat({}, {}));
        m.tourne();
    }

    EXPECT_EQ(pidfds(), avant + static_cast<long>(borne));
    std::set<pid_t> listes;
    for (const auto& processus : m.listes.back())
        listes.insert(processus.pid);
    EXPECT_EQ(listes, std::set<pid_t>(lecteurs.pids().end() - borne, lecteurs.pids().end()))
        << "les derniers lecteurs connectés restent, et eux seuls";
    ASSERT_FALSE(m.lignes.empty());
    EXPECT_NE(m.lignes.front().find("pid " + std::to_string(lecteurs.pids().front()) + " "),
              std::string::npos)
        << m.lignes.front();
    EXPECT_LT(m.lignes.size(), 100u) << "une ligne par programme laissé";
    m.arrete();
}

TEST(IdentiteApp, LesProgrammesDesAppsSuiviesPortentLeurIdentifiant) {
    using AuralinPlateforme::ClientPulse;
    struct Cas {
        const char* quoi;
        ClientPulse client;
        const char* attendu;
    };
    const Cas cas[] = {
        {"son exécutable", {1, 0, "spotify", "", "", "spotify"}, "com.spotify.client"},
        {"son Flatpak", {1, 0, "", "", "com.spotify.Client", ""}, "com.spotify.client"},
        {"son application.id", {1, 0, "rhythmbox", "org.gnome.Rhythmbox3", "", "rhythmbox"}, "com.apple.Music"},
        {"le lecteur de podcasts", {1, 0, "gpodder", "", "", "gpodder"}, "com.apple.podcasts"},
        {"un script sous le nom du lecteur", {1, 0, "python3.11", "", "", "quodlibet"}, "com.apple.Music"},
        {"un script par son entrée de bureau", {1, 0, "python3.11", "", "", "io.github.quodlibet.QuodLibet"},
         "com.apple.Music"},
        {"un autre script du même interpréteur", {1, 0, "python3.11", "", "", "outil"}, "outil"},
        {"un script sans nom", {1, 0, "python3.11", "", "", ""}, ""},
        {"un autre programme", {1, 0, "spotifyd", "", "", "spotifyd"}, "spotifyd"},
        {"un autre programme et son application.id", {1, 0, "mpv", "io.mpv.Mpv", "", "mpv"}, "io.mpv.Mpv"},
        {"rien de déclaré", {1, 0, "", "", "", ""}, ""},
    };
    for (const auto& essai : cas)
        EXPECT_EQ(identiteApp(essai.client), essai.attendu) << essai.quoi;
}

} // namespace
