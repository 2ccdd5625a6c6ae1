// Player notifications from PropertiesChanged: merged into the player's whole state, heard only from the
// name's current owner, their texts bounded, a flood's changes merged with their first receipt instant;
// against the scripted player and a real mpv driven by playerctl.

#include "app/EnEcoute/ProprietesMpris.hpp"
#include "app/EnEcoute/RecepteurNotifications.hpp"
#include "tests/app/EnEcoute/LecteurFaux.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::LecteurFaux;
using AuralinTests::nomFaux;
using nlohmann::json;

namespace {

class Notifications : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pair_ = new AuralinTests::PairMpris(); }
    static void TearDownTestSuite() {
        delete pair_;
        pair_ = nullptr;
    }

    static TableIdentites table() {
        auto table = TableIdentites::standard();
        table.de(AppEnEcoute::spotify).suffixesMpris = {"auralinfaux"};
        table.de(AppEnEcoute::musique).suffixesMpris = {"mpv"};
        return table;
    }

    void SetUp() override {
        recepteur_ = std::make_unique<RecepteurNotifications>(
            bus_, io_.get_executor(), table(), [this](InfoLecteur info, Instant) { recues_.push_back(info); },
            std::make_shared<TextesCoupes>([this](const std::string& ligne) { journal_.push_back(ligne); }));
    }
    void TearDown() override { recepteur_.reset(); }

    // Runs the loop until `nombre` notifications came in all (real time: the players are other processes).
    void attends(std::size_t nombre, std::chrono::seconds limite = 10s) {
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (recues_.size() < nombre && std::chrono::steady_clock::now() < fin) {
            io_.restart();
            io_.run_for(20ms);
        }
        ASSERT_GE(recues_.size(), nombre);
    }
    // Runs the loop until a notification received from now on satisfies `condition`, and gives it (a real
    // player also speaks on its own: mpv's position changes, for one).
    InfoLecteur attendsQue(const std::function<bool(const InfoLecteur&)>& condition) {
        const auto fin = std::chrono::steady_clock::now() + 10s;
        for (std::size_t vues = recues_.size(); std::chrono::steady_clock::now() < fin;) {
            for (; vues < recues_.size(); ++vues)
                if (condition(recues_[vues])) return recues_[vues];
            io_.restart();
            io_.run_for(20ms);
        }
        ADD_FAILURE() << "aucune notification attendue";
        return InfoLecteur(AppEnEcoute::podcasts, nullptr);
    }
    void demarre() { AuralinTests::execute(io_, recepteur_->demarre()); }
    // Lets the receiver take in what the bus has for it: its first reads, a squatter's signal.
    void laisse(std::chrono::milliseconds duree) {
        io_.restart();
        io_.run_for(duree);
    }

    asio::io_context io_;
    std::shared_ptr<AuralinPlateforme::BusSession> bus_ = AuralinPlateforme::BusSession::ouvre(pair_->adresse());
    std::unique_ptr<RecepteurNotifications> recepteur_;
    std::vector<InfoLecteur> recues_;
    std::vector<std::string> journal_;

    static inline AuralinTests::PairMpris* pair_ = nullptr;
};

json morceau(const std::string& titre) {
    return {{"dict",
             {{"xesam:title", titre},
              {"xesam:artist", json::array({"Artiste"})},
              {"xesam:album", "Album"},
              {"mpris:trackid", {{"o", "/piste/" + titre}}}}}};
}

} // namespace

// A pause carries only PlaybackStatus: the track stays. An invalidated property is read again.
TEST_F(Notifications, lesDeltasSeFondentDansLEtatEntier) {
    LecteurFaux lecteur(nomFaux);
    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", morceau("Un")}}}, {"signal", false}});
    demarre();
    ASSERT_TRUE(recues_.empty());

    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Paused"}}}});
    attends(1);
    EXPECT_EQ(recues_[0].app, AppEnEcoute::spotify);
    EXPECT_TRUE(recues_[0].aParle);
    EXPECT_EQ(recues_[0].lecture, LectureEnEcoute::enPause);
    EXPECT_EQ(recues_[0].titre, "Un");
    EXPECT_EQ(recues_[0].artiste, "Artiste");
    EXPECT_EQ(recues_[0].identifiant, "/piste/Un");
    EXPECT_EQ(recues_[0].format, "Album:texte, Artist:texte, Name:texte, Player State:texte, Track ID:texte");

    lecteur.ordonne({{"proprietes", {{"Metadata", morceau("Deux")}}}, {"invalidees", {"Metadata"}}});
    attends(2);
    EXPECT_EQ(recues_[1].titre, "Deux");
    EXPECT_EQ(recues_[1].lecture, LectureEnEcoute::enPause);

    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Stopped"}}}});
    attends(3);
    EXPECT_TRUE(recues_[2].aParle);
    EXPECT_EQ(recues_[2].lecture, std::nullopt);
    EXPECT_EQ(recues_[2].titre, "Deux");
}

// A process that does not own the name is never heard, even on the player's path and interface; a new owner
// starts afresh.
TEST_F(Notifications, seulLeProprietaireEstEntendu) {
    auto lecteur = std::make_unique<LecteurFaux>(nomFaux);
    lecteur->ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", morceau("Vrai")}}}, {"signal", false}});
    demarre();

    LecteurFaux imposteur(nomFaux, true);
    imposteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", morceau("Faux")}}}});
    lecteur->ordonne({{"proprietes", {{"PlaybackStatus", "Paused"}}}});
    attends(1);
    laisse(300ms);
    ASSERT_EQ(recues_.size(), 1U);
    EXPECT_EQ(recues_[0].titre, "Vrai");
    EXPECT_EQ(recues_[0].lecture, LectureEnEcoute::enPause);

    // The owner goes; another process takes the name: its state is read whole, the old one forgotten.
    lecteur.reset();
    LecteurFaux suivant(nomFaux);
    suivant.ordonne({{"proprietes", {{"Metadata", morceau("Nouveau")}}}, {"signal", false}});
    laisse(300ms);
    imposteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}}}});
    suivant.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}}}});
    attends(2);
    laisse(300ms);
    ASSERT_EQ(recues_.size(), 2U);
    EXPECT_EQ(recues_[1].titre, "Nouveau");
    EXPECT_EQ(recues_[1].lecture, LectureEnEcoute::joue);

    recepteur_->arrete();
    suivant.ordonne({{"proprietes", {{"PlaybackStatus", "Paused"}}}});
    laisse(300ms);
    EXPECT_EQ(recues_.size(), 2U);
}

// A 900 KiB title, about as much as a message may bring, reaches the tracker bounded; the log says so once.
TEST_F(Notifications, unTitreGeantArriveBorne) {
    LecteurFaux lecteur(nomFaux);
    lecteur.ordonne({{"proprietes", {{"PlaybackStatus", "Playing"}}}, {"signal", false}});
    demarre();
    for (const std::string numero : {"1", "2"}) {
        lecteur.ordonne({{"proprietes",
                          {{"Metadata",
                            {{"dict",
                              {{"xesam:title", numero + std::string(921'600, 'x')},
                               {"mpris:trackid", {{"o", "/piste/" + numero}}}}}}}}}});
        attends(std::stoul(numero));
    }
    for (const auto& recue : recues_) {
        ASSERT_TRUE(recue.titre);
        EXPECT_EQ(recue.titre->size(), ProprietesMpris::tailleTexteMax + std::string("…").size());
    }
    EXPECT_EQ(recues_.back().titre->front(), '2');
    EXPECT_EQ(journal_,
              std::vector<std::string>{"en écoute : « org.mpris.MediaPlayer2.auralinfaux » envoie un "
                                       "xesam:title de 921601 octets, coupé à 4096 (dit une fois par "
                                       "lecteur et par champ)"});
}

// A change reaches the tracker at once, then at most every 200 ms, merged: the merged change goes at the end
// of the interval with the receipt instant of its first notification. On virtual time: the bus thread stamps
// what it reads with the test's clock, which moves only when the test moves it.
TEST_F(Notifications, unChangementFusionneGardeLInstantDeSaPremiereNotification) {
    LecteurFaux lecteur(nomFaux);
    lecteur.ordonne(
        {{"proprietes", {{"PlaybackStatus", "Playing"}, {"Metadata", morceau("Zero")}}}, {"signal", false}});
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::possible,
                                     AuralinTests::TempsVirtuel::Depart::differe);
    auto bus = AuralinPlateforme::BusSession::ouvre(pair_->adresse());
    std::vector<std::pair<std::string, Instant>> recues;
    RecepteurNotifications recepteur(
        bus, temps.executeur(), table(),
        [&recues](InfoLecteur info, Instant recu) { recues.emplace_back(info.titre.value_or(""), recu); });
    AuralinTests::execute(temps.contexte(), recepteur.demarre());
    temps.fige();
    const auto t0 = temps.maintenant();
    // Each title with its receipt instant, in milliseconds from the start.
    using Recues = std::vector<std::pair<std::string, double>>;
    const auto depuisT0 = [&] {
        Recues lues;
        for (const auto& [titre, recu] : recues)
            lues.emplace_back(titre, std::chrono::duration<double, std::milli>(recu - t0).count());
        return lues;
    };
    // A change, read by the bus thread before time moves on: the player answers a call after its signal, and
    // the bus keeps one sender's messages in order.
    const auto barriere = [&]() -> asio::awaitable<void> {
        AuralinPlateforme::BusSession::Appel appel{lecteur.unique(),
                                                   Mpris::chemin,
                                                   "org.freedesktop.DBus.Properties",
                                                   "Get",
                                                   {Mpris::interfaceLecteur, "PlaybackStatus"},
                                                   "v"};
        co_await bus->appelle(std::move(appel), 2s);
    };
    const auto change = [&](const std::string& titre) {
        lecteur.ordonne({{"proprietes", {{"Metadata", morceau(titre)}}}});
        AuralinTests::execute(temps.contexte(), barriere());
    };
    change("Un");
    temps.avance(50ms);
    change("Deux");
    temps.avance(50ms);
    change("Trois");
    temps.avance(99ms);
    EXPECT_EQ(depuisT0(), (Recues{{"Un", 0}}));
    temps.avance(1ms);
    EXPECT_EQ(depuisT0(), (Recues{{"Un", 0}, {"Trois", 50}}));
    // Past the interval, a change goes at once again.
    temps.avance(300ms);
    change("Quatre");
    EXPECT_EQ(depuisT0(), (Recues{{"Un", 0}, {"Trois", 50}, {"Quatre", 500}}));
    recepteur.arrete();
    bus.reset();
}

TEST_F(Notifications, mpvReel) {
    ASSERT_TRUE(pair_->demarreMpv());
    demarre();
    ASSERT_EQ(std::system("playerctl --player=mpv pause"), 0);
    const auto pause = attendsQue([](const InfoLecteur& info) { return info.lecture == LectureEnEcoute::enPause; });
    EXPECT_EQ(pause.app, AppEnEcoute::musique);
    EXPECT_EQ(pause.titre, "musique.wav");
    EXPECT_EQ(pause.identifiant, "/0");
    ASSERT_EQ(std::system("playerctl --player=mpv play"), 0);
    const auto reprise = attendsQue([](const InfoLecteur& info) { return info.lecture == LectureEnEcoute::joue; });
    EXPECT_EQ(reprise.titre, "musique.wav");
    ASSERT_TRUE(pair_->arreteMpv());
}
